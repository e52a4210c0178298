# Precompiled headers shared between targets. Each target of ours compiles as one unit in the
# ci build, so a header is parsed once a target; yet every target parses the same outside
# headers again (the standard library, Qt, the JSON type, QCoro, gtest: about two thirds of a
# unit's compile). Each set below is compiled once, by a target of its own, and every other
# target of its kind reuses it.
#
# The owners are built with the flags of the targets that reuse them (the compiler refuses a
# header built with other sanitizers, another position-independence or a macro of another
# value): they take the same common settings and the libraries whose headers they hold.
option(IVRELT_PCH "Share precompiled outside headers between targets" ON)

set(_ivrelt_pch_dir ${CMAKE_SOURCE_DIR}/cmake/pch)

# ivrelt_pch_owner(<kind> <header> LIBS <libs...> [HEADERS_OF <libs...>]): the target
# ivrelt_pch_<kind>. HEADERS_OF takes only a library's include folders: Qt's test library
# defines the test program's own folder, which differs from one test program to the next.
function(ivrelt_pch_owner kind header)
  cmake_parse_arguments(ARG "" "" "LIBS;HEADERS_OF" ${ARGN})
  if(NOT IVRELT_PCH)
    return()
  endif()
  set(target ivrelt_pch_${kind})
  add_library(${target} OBJECT ${_ivrelt_pch_dir}/anchor.cpp)
  target_link_libraries(${target} PRIVATE ivrelt_common ${ARG_LIBS})
  foreach(lib IN LISTS ARG_HEADERS_OF)
    target_include_directories(${target} SYSTEM PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
  # The core's own definition, so that the value the reusing targets see is the same.
  target_compile_definitions(${target} PRIVATE IVRELT_JSON_INSTANTIATED)
  set_target_properties(${target} PROPERTIES AUTOMOC OFF)
  # Without its time stamp the header's file is the same bytes each time it is built, so the
  # compiler cache can still hit on the units that reuse it.
  target_compile_options(${target} PRIVATE "SHELL:$<$<CXX_COMPILER_ID:Clang>:-Xclang -fno-pch-timestamp>")
  target_precompile_headers(${target} PRIVATE ${_ivrelt_pch_dir}/${header})
endfunction()

# ivrelt_use_pch(<target> <kind>): the target reuses ivrelt_pch_<kind>.
function(ivrelt_use_pch target kind)
  if(NOT IVRELT_PCH)
    return()
  endif()
  set_target_properties(${target} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ivrelt_pch_${kind})
endfunction()
