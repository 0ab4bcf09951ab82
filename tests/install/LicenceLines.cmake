# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file of the project names its licence in its first lines.
# Arguments: -DSOURCE_DIR=<source tree>
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
     ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h
     ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h
     ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h
     ${SOURCE_DIR}/tools/*.cpp ${SOURCE_DIR}/tools/*.h ${SOURCE_DIR}/tools/*.py
     ${SOURCE_DIR}/cmake/*.cmake ${SOURCE_DIR}/cmake/*.h)
set(missing "")
foreach(f IN LISTS sources)
  file(STRINGS ${SOURCE_DIR}/${f} head LIMIT_COUNT 3)
  if(NOT head MATCHES "SPDX-License-Identifier: GPL-3.0-or-later")
    list(APPEND missing ${f})
  endif()
endforeach()
list(LENGTH sources count)
if(count LESS 100)
  message(FATAL_ERROR "only ${count} source files found under ${SOURCE_DIR}")
endif()
if(missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "source files without the licence line:\n  ${missing}")
endif()
message(STATUS "${count} source files carry the licence line")
