# ivrelt_generate_api(TARGET <target> SCHEMAS <files...> OUTPUT_DIR <dir> NAMESPACE <ns> [NO_CLIENTS])
#
# Generates C++ from .api schema files into OUTPUT_DIR (models/<schema>.h/.cpp and, unless
# NO_CLIENTS, clients/<client>.h/.cpp) and adds the sources to TARGET. The file names are
# learnt at configure time (a schema change re-runs CMake); the files themselves are made at
# build time. A schema error stops configuring or building with a file:line message.
function(ivrelt_generate_api)
  cmake_parse_arguments(ARG "NO_CLIENTS" "TARGET;OUTPUT_DIR;NAMESPACE" "SCHEMAS" ${ARGN})
  if(NOT ARG_TARGET OR NOT ARG_OUTPUT_DIR OR NOT ARG_NAMESPACE OR NOT ARG_SCHEMAS)
    message(FATAL_ERROR "ivrelt_generate_api needs TARGET, SCHEMAS, OUTPUT_DIR and NAMESPACE")
  endif()
  set(generator ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/apigen.py)
  file(GLOB generator_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/*.py)
  set(args --output-dir ${ARG_OUTPUT_DIR} --namespace ${ARG_NAMESPACE})
  if(ARG_NO_CLIENTS)
    list(APPEND args --no-clients)
  endif()

  execute_process(
    COMMAND ${Python3_EXECUTABLE} -B ${generator} --list ${args} ${ARG_SCHEMAS}
    OUTPUT_VARIABLE outputs ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "API schema error:\n${errors}")
  endif()
  string(STRIP "${outputs}" outputs)
  string(REPLACE "\n" ";" outputs "${outputs}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ARG_SCHEMAS} ${generator_sources})

  list(JOIN ARG_SCHEMAS " " schema_names)
  add_custom_command(
    OUTPUT ${outputs}
    COMMAND ${Python3_EXECUTABLE} -B ${generator} ${args} ${ARG_SCHEMAS}
    DEPENDS ${ARG_SCHEMAS} ${generator_sources}
    COMMENT "Generating API code for ${ARG_TARGET}"
    VERBATIM)
  # The target may live in another directory: a custom target here carries the rule.
  string(MAKE_C_IDENTIFIER "${ARG_TARGET}_apigen_${ARG_OUTPUT_DIR}" gen_target)
  string(MD5 gen_hash "${gen_target}")
  string(SUBSTRING "${gen_hash}" 0 8 gen_hash)
  add_custom_target(${ARG_TARGET}_apigen_${gen_hash} DEPENDS ${outputs})
  add_dependencies(${ARG_TARGET} ${ARG_TARGET}_apigen_${gen_hash})
  set_source_files_properties(${outputs} TARGET_DIRECTORY ${ARG_TARGET} PROPERTIES GENERATED ON SKIP_AUTOGEN ON)
  target_sources(${ARG_TARGET} PRIVATE ${outputs})
endfunction()
