# Run after a test executable is linked: lists its cases and writes one CTest
# test per suite into CTEST_FILE (see TarvexTestSuites.cmake).
execute_process(COMMAND ${TEST_EXECUTABLE} --gtest_list_tests
                WORKING_DIRECTORY ${TEST_WORKING_DIRECTORY}
                TIMEOUT 60
                OUTPUT_VARIABLE _listing
                ERROR_VARIABLE _errors
                RESULT_VARIABLE _result)
if(NOT _result EQUAL 0)
  file(REMOVE ${CTEST_FILE})
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${_result}):\n${_listing}${_errors}")
endif()

set(_case_timeout "")
set(_properties "")
set(_expect_value FALSE)
foreach(_item IN LISTS TEST_PROPERTIES)
  if(_expect_value)
    set(_case_timeout ${_item})
    set(_expect_value FALSE)
  elseif(_item STREQUAL "TIMEOUT")
    set(_expect_value TRUE)
  else()
    string(APPEND _properties " [==[${_item}]==]")
  endif()
endforeach()

set(_script "")
set(_suite "")
set(_cases 0)
macro(_flush_suite)
  if(_suite)
    string(APPEND _script "add_test([==[${_suite}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${_suite}.*]==])\n")
    string(APPEND _script "set_tests_properties([==[${_suite}]==] PROPERTIES WORKING_DIRECTORY [==[${TEST_WORKING_DIRECTORY}]==]")
    if(_case_timeout)
      math(EXPR _timeout "${_case_timeout} * ${_cases}")
      string(APPEND _script " TIMEOUT ${_timeout}")
    endif()
    string(APPEND _script "${_properties})\n")
  endif()
endmacro()

string(REPLACE "\n" ";" _lines "${_listing}")
foreach(_line IN LISTS _lines)
  if(_line MATCHES "^  ")
    math(EXPR _cases "${_cases} + 1")
  elseif(_line MATCHES "^([^ #]+)\\.")
    _flush_suite()
    set(_suite ${CMAKE_MATCH_1})
    set(_cases 0)
  endif()
endforeach()
_flush_suite()
file(WRITE ${CTEST_FILE} "${_script}")
