# One CTest test per GoogleTest suite: the suite's cases run in one process.
# A process of an instrumented test executable takes about 0.15 s of processor
# time before its first case; a test per case paid that 850 times.
#
# tarvex_add_test_suites(<target> [WORKING_DIRECTORY <dir>] [PROPERTIES <name> <value>...])
# A TIMEOUT among the properties is per case; the suite's is that times its cases.
set(_tarvex_list_suites_script ${CMAKE_CURRENT_LIST_DIR}/TarvexListTestSuites.cmake)

function(tarvex_add_test_suites target)
  cmake_parse_arguments(PARSE_ARGV 1 _arg "" "WORKING_DIRECTORY" "PROPERTIES")
  if(NOT _arg_WORKING_DIRECTORY)
    set(_arg_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(_base "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites")
  # Properties travel as one argument, '|' between them: a ';' would not
  # survive the trip through the build tool.
  string(REPLACE ";" "|" _properties "${_arg_PROPERTIES}")
  add_custom_command(TARGET ${target} POST_BUILD
    BYPRODUCTS ${_base}.cmake
    COMMAND ${CMAKE_COMMAND}
            -D "TEST_EXECUTABLE=$<TARGET_FILE:${target}>"
            -D "TEST_WORKING_DIRECTORY=${_arg_WORKING_DIRECTORY}"
            -D "TEST_PROPERTIES=${_properties}"
            -D "CTEST_FILE=${_base}.cmake"
            -P ${_tarvex_list_suites_script}
    VERBATIM)
  file(WRITE ${_base}_include.cmake
    "if(EXISTS \"${_base}.cmake\")\n"
    "  include(\"${_base}.cmake\")\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_base}_include.cmake)
endfunction()
