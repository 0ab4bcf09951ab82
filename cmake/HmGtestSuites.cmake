# SPDX-License-Identifier: GPL-3.0-or-later
# Run by ctest (through the include file hm_register_gtest writes): lists the
# cases of one GoogleTest program and writes the CTest entries for them.
#
#   EXE, OUT, NAME (hm_test_<subsystem>), KIND (unit|program), LABELS,
#   ISOLATE and DEVICE (suite names), SHARDS (<suite>=<count>), LAUNCHER (a
#   command run before the program), TIMEOUT (seconds per entry); lists are
#   comma-separated.
#
# One entry per suite (`<subsystem>.<Suite>`), running the whole suite in one
# process; one entry per case (`<subsystem>.<Suite>.<Case>`) for a program
# test and for the suites named in ISOLATE or DEVICE; `count` entries for a
# suite named in SHARDS (`<subsystem>.<Suite>.<i>of<count>`), each running
# every count-th of its cases from the i-th on (GoogleTest's sharding).
cmake_minimum_required(VERSION 3.25)

foreach(_v LABELS ISOLATE DEVICE SHARDS LAUNCHER)
  string(REPLACE "," ";" ${_v} "${${_v}}")
endforeach()
string(REGEX REPLACE "^hm_test_" "" _sub "${NAME}")
foreach(_s IN LISTS SHARDS)
  if(NOT _s MATCHES "^([^=]+)=([1-9][0-9]*)$")
    message(FATAL_ERROR "SHARDS: `${_s}` is not <suite>=<count>")
  endif()
  string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" _id)
  set(_shards_${_id} ${CMAKE_MATCH_2})
endforeach()

set(ENV{QT_QPA_PLATFORM} offscreen)
execute_process(COMMAND ${LAUNCHER} "${EXE}" --gtest_list_tests
  OUTPUT_VARIABLE _out ERROR_VARIABLE _err RESULT_VARIABLE _rc TIMEOUT 120)
if(NOT _rc EQUAL 0)
  message(FATAL_ERROR "${EXE} --gtest_list_tests failed (${_rc}):\n${_out}\n${_err}")
endif()

# Suites in the order listed, each with its cases.
set(_suites)
string(REPLACE ";" "\\;" _out "${_out}")
string(REPLACE "\n" ";" _lines "${_out}")
foreach(_line IN LISTS _lines)
  string(REGEX REPLACE " *#.*$" "" _line "${_line}")
  if(_line MATCHES "^([^ ]+)\\.$")
    set(_suite "${CMAKE_MATCH_1}")
    list(APPEND _suites "${_suite}")
    string(MAKE_C_IDENTIFIER "${_suite}" _id)
    set(_cases_${_id})
  elseif(_line MATCHES "^  +([^ ]+)$" AND DEFINED _suite)
    list(APPEND _cases_${_id} "${CMAKE_MATCH_1}")
  endif()
endforeach()

set(_env "QT_QPA_PLATFORM=offscreen;HM_SOURCE_DIR=${SOURCE_DIR};HM_PROGRAM_DIR=${BINARY_DIR}/share/harmonaut")
set(_launch)
foreach(_a IN LISTS LAUNCHER)
  string(APPEND _launch " [==[${_a}]==]")
endforeach()

set(_text "# Written by HmGtestSuites.cmake from ${EXE} --gtest_list_tests\n")
set(_count 0)
macro(_hm_entry _name _filter _labels _skip _off _entry_env)
  string(APPEND _text "add_test([==[${_name}]==]${_launch} [==[${EXE}]==] [==[--gtest_filter=${_filter}]==])\n"
    "set_tests_properties([==[${_name}]==] PROPERTIES ENVIRONMENT [==[${_env}${_entry_env}]==] TIMEOUT ${TIMEOUT} LABELS [==[${_labels}]==]"
    " FIXTURES_REQUIRED SourceTree")
  if(${_skip})
    string(APPEND _text " SKIP_REGULAR_EXPRESSION [==[\\[  SKIPPED \\]]==]")
  endif()
  if(${_off})
    string(APPEND _text " DISABLED TRUE")
  endif()
  string(APPEND _text ")\n")
endmacro()

foreach(_suite IN LISTS _suites)
  string(MAKE_C_IDENTIFIER "${_suite}" _id)
  set(_labels ${KIND} ${LABELS})
  set(_percase FALSE)
  if(KIND STREQUAL "program" OR _suite IN_LIST ISOLATE)
    set(_percase TRUE)
  endif()
  if(_suite IN_LIST DEVICE)
    set(_percase TRUE)
    list(APPEND _labels device)
    list(REMOVE_ITEM _labels unit program)
  endif()
  set(_suite_disabled FALSE)
  if(_suite MATCHES "(^|/)DISABLED_")
    set(_suite_disabled TRUE)
  endif()
  if(_percase)
    foreach(_case IN LISTS _cases_${_id})
      set(_disabled ${_suite_disabled})
      if(_case MATCHES "^DISABLED_")
        set(_disabled TRUE)
      endif()
      _hm_entry("${_sub}.${_suite}.${_case}" "${_suite}.${_case}" "${_labels}" TRUE ${_disabled} "")
      math(EXPR _count "${_count} + 1")
    endforeach()
  elseif(DEFINED _shards_${_id})
    set(_n ${_shards_${_id}})
    math(EXPR _last "${_n} - 1")
    foreach(_i RANGE ${_last})
      math(EXPR _one "${_i} + 1")
      _hm_entry("${_sub}.${_suite}.${_one}of${_n}" "${_suite}.*" "${_labels}" FALSE ${_suite_disabled}
                ";GTEST_TOTAL_SHARDS=${_n};GTEST_SHARD_INDEX=${_i}")
    endforeach()
    list(LENGTH _cases_${_id} _n)
    math(EXPR _count "${_count} + ${_n}")
  else()
    # Skipped cases are reported in the suite's output; the suite passes.
    _hm_entry("${_sub}.${_suite}" "${_suite}.*" "${_labels}" FALSE ${_suite_disabled} "")
    list(LENGTH _cases_${_id} _n)
    math(EXPR _count "${_count} + ${_n}")
  endif()
endforeach()
string(APPEND _text "# ${_count} cases\n")
file(WRITE "${OUT}" "${_text}")
