# Compile settings shared by every target of ours.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(IVRELT_CCACHE ccache)
if(IVRELT_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  # CI builds a fresh clone in another folder: relative paths let the cache hit there too.
  set(CMAKE_CXX_COMPILER_LAUNCHER
      ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}
      "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
      ${IVRELT_CCACHE})
endif()

# The sanitizers every target is built with (a -fsanitize= list; the ci and asan presets run
# the tests under address,undefined). Frame pointers keep their stack traces whole and cheap.
set(IVRELT_SANITIZE "" CACHE STRING "Sanitizers to build with (-fsanitize=), e.g. address,undefined")
if(IVRELT_SANITIZE)
  add_compile_options(-fsanitize=${IVRELT_SANITIZE} -fno-omit-frame-pointer)
  add_link_options(-fsanitize=${IVRELT_SANITIZE})
endif()

# lld links the test programs over the static layers several times faster than the default linker.
find_program(IVRELT_LLD ld.lld)
if(IVRELT_LLD AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT CMAKE_LINKER_TYPE)
  add_link_options(-fuse-ld=lld)
endif()

# A target compiled as one unit can take 3 GB in the compiler: as many compiles at once as the
# memory holds at 4 GB each, so that a build on a machine with many cores and no swap is not
# killed (and fewer compiles contend for the cores' caches). Links and moc are not limited.
cmake_host_system_information(RESULT IVRELT_MEMORY_MB QUERY TOTAL_PHYSICAL_MEMORY)
math(EXPR IVRELT_COMPILE_JOBS "${IVRELT_MEMORY_MB} / 4096")
if(IVRELT_COMPILE_JOBS LESS 1)
  set(IVRELT_COMPILE_JOBS 1)
endif()
# Files compiled one by one take well under a gigabyte each: every core may compile.
if(NOT CMAKE_UNITY_BUILD)
  cmake_host_system_information(RESULT IVRELT_CORES QUERY NUMBER_OF_LOGICAL_CORES)
  if(IVRELT_CORES GREATER IVRELT_COMPILE_JOBS)
    set(IVRELT_COMPILE_JOBS ${IVRELT_CORES})
  endif()
endif()
set_property(GLOBAL APPEND PROPERTY JOB_POOLS ivrelt_compile=${IVRELT_COMPILE_JOBS})
set(CMAKE_JOB_POOL_COMPILE ivrelt_compile)

add_library(ivrelt_common INTERFACE)
target_compile_features(ivrelt_common INTERFACE cxx_std_20)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(ivrelt_common INTERFACE -Wall -Wextra -Wnon-virtual-dtor
    $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local -fcoroutines> $<$<CXX_COMPILER_ID:Clang>:-Wshadow>)
  if(IVRELT_WERROR)
    target_compile_options(ivrelt_common INTERFACE -Werror)
  endif()
  if(CMAKE_UNITY_BUILD)
    # One unit holds several .cpp files, so g++ takes their anonymous types for a header's.
    target_compile_options(ivrelt_common INTERFACE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
elseif(MSVC)
  target_compile_options(ivrelt_common INTERFACE /W4 /permissive- /Zc:__cplusplus /await:strict)
  if(IVRELT_WERROR)
    target_compile_options(ivrelt_common INTERFACE /WX)
  endif()
endif()

# A module the program loads at run time from data/ beside itself (data/<name>.so): only its
# entry point is exported.
function(ivrelt_program_module target name)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    OUTPUT_NAME ${name} PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/host/data)
endfunction()
