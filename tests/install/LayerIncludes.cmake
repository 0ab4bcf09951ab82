# SPDX-License-Identifier: GPL-3.0-or-later
# Each library includes headers of its own folder and of the layers below it
# only: data <- theory <- audio <- exercises <- kernel <- ui, setup, results
# <- app. The three window layers sit side by side and do not include one
# another; a lower layer reaches a higher one through an interface of its own.
# Arguments: -DSOURCE_DIR=<source tree>
cmake_minimum_required(VERSION 3.25)
set(layers data theory audio exercises kernel ui setup results app)
# What each layer may include besides itself.
set(allowed_data "")
set(allowed_theory data)
set(allowed_audio data theory)
set(allowed_exercises data theory audio)
set(allowed_kernel data theory audio exercises)
set(allowed_ui data theory audio exercises kernel)
set(allowed_setup data theory audio exercises kernel)
set(allowed_results data theory audio exercises kernel)
set(allowed_app ${layers})

set(wrong "")
set(count 0)
foreach(layer IN LISTS layers)
  file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/${layer}/*.cpp ${SOURCE_DIR}/src/${layer}/*.h)
  foreach(f IN LISTS files)
    math(EXPR count "${count} + 1")
    file(STRINGS ${SOURCE_DIR}/${f} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"][a-z]+/")
    foreach(line IN LISTS includes)
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([a-z]+)/.*$" "\\1" target "${line}")
      if(NOT target IN_LIST layers OR target STREQUAL layer OR target IN_LIST allowed_${layer})
        continue()
      endif()
      string(STRIP "${line}" line)
      list(APPEND wrong "${f}: ${line} (${layer} may not use ${target})")
    endforeach()
  endforeach()
endforeach()
if(count LESS 100)
  message(FATAL_ERROR "only ${count} source files found under ${SOURCE_DIR}/src")
endif()
if(wrong)
  string(REPLACE ";" "\n  " wrong "${wrong}")
  message(FATAL_ERROR "headers included from a layer above:\n  ${wrong}")
endif()
message(STATUS "${count} source files include only their own layer and those below")
