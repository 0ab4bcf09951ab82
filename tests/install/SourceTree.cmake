# SPDX-License-Identifier: GPL-3.0-or-later
# A test run leaves the source tree as it found it: the files of the tree are
# listed before the first test (MODE=snapshot) and again after the last
# (MODE=compare), and a file that appeared in between fails the run. Build
# trees inside the source tree (any folder holding a CMakeCache.txt) and the
# version control folder are left out.
# Arguments: -DSOURCE_DIR=<source tree> -DLIST=<snapshot file> -DMODE=snapshot|compare
cmake_minimum_required(VERSION 3.25)

function(list_tree out)
  file(GLOB top RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/* ${SOURCE_DIR}/.*)
  set(files "")
  foreach(entry IN LISTS top)
    set(path ${SOURCE_DIR}/${entry})
    if(entry STREQUAL ".git" OR EXISTS ${path}/CMakeCache.txt)
      continue()
    endif()
    if(IS_DIRECTORY ${path} AND NOT IS_SYMLINK ${path})
      file(GLOB_RECURSE below RELATIVE ${SOURCE_DIR} LIST_DIRECTORIES false ${path}/*)
      list(APPEND files ${below})
    else()
      list(APPEND files ${entry})
    endif()
  endforeach()
  list(SORT files)
  set(${out} "${files}" PARENT_SCOPE)
endfunction()

list_tree(now)
if(MODE STREQUAL "snapshot")
  string(REPLACE ";" "\n" text "${now}")
  file(WRITE ${LIST} "${text}\n")
  list(LENGTH now count)
  message(STATUS "${count} files in the source tree before the tests")
  return()
endif()

if(NOT EXISTS ${LIST})
  message(FATAL_ERROR "no snapshot of the source tree at ${LIST}")
endif()
file(STRINGS ${LIST} before)
set(added ${now})
if(before)
  list(REMOVE_ITEM added ${before})
endif()
if(added)
  string(REPLACE ";" "\n  " added "${added}")
  message(FATAL_ERROR "the test run left files in the source tree ${SOURCE_DIR}:\n  ${added}")
endif()
list(LENGTH now count)
message(STATUS "the source tree holds the same ${count} files as before the tests")
