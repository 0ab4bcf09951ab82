# SPDX-License-Identifier: GPL-3.0-or-later
# Helpers shared by every subsystem folder.
#
# Precompiled headers: the libraries share one (cmake/hm_pch.h, compiled once
# in hm_pch) and the test programs share another (cmake/hm_test_pch.h, the
# same plus GoogleTest, Qt Widgets and Qt Test, compiled once in
# hm_test_pch). Every target that reuses one must compile with the same
# flags that matter to the header (the feature macros, -pthread, -fPIC); the
# top CMakeLists.txt keeps them alike, and -Winvalid-pch says when not.

# The library precompiled header.
add_library(hm_pch STATIC ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
target_link_libraries(hm_pch PUBLIC Qt6::Core Qt6::Gui Qt6::Widgets)
target_precompile_headers(hm_pch PRIVATE <hm_pch.h>)

# hm_add_subsystem(<name> DEPS <targets...> [ALONE <files...>])
#   One static library per folder, built from every .cpp below the folder
#   (platform/ backends included), so adding a module never means editing
#   a shared list. ALONE: see hm_compile_alone.
function(hm_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;ALONE" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_src} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  hm_use_library_pch(${name})
  hm_src_warnings(${name})
  hm_compile_alone(${ARG_ALONE})
endfunction()

# hm_compile_alone(<files...>): files left out of the unity build's batches,
# because a file-local name of theirs (a helper, a constant, a fixture) is
# also defined in another file of the same target. Renaming the clash lets a
# file join the batches again; a new clash shows as a compile error.
function(hm_compile_alone)
  if(ARGN)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()

# hm_use_library_pch(<target>): the target compiles with the shared library
# precompiled header.
function(hm_use_library_pch target)
  target_precompile_headers(${target} REUSE_FROM hm_pch)
endfunction()

# hm_src_warnings(<target>): src/ builds without warnings; with HM_WERROR
# (CI) a new warning fails the build.
function(hm_src_warnings target)
  if(HM_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# hm_add_test(<subsystem> DEPS <targets...> [LABELS <labels...>]
#             [ISOLATED] [ISOLATE <suites...>] [DEVICE <suites...>]
#             [SHARDS <suite>=<n>...] [ALONE <files...>])
#   One GoogleTest executable per subsystem from tests/<subsystem>/*.cpp.
#   CTest runs each test suite of it in one process (one process per case
#   costs a Qt start-up each). Cases that need a fresh process run one per
#   process: every case of an ISOLATED program, the suites named after
#   ISOLATE (they rely on fresh statics, or take so long that in one process
#   they would set the suite's time), and the suites named after DEVICE
#   (real JACK or PulseAudio servers; labelled `device`). A suite named
#   after SHARDS with a count n runs as n entries, each a process running
#   every n-th of its cases (GoogleTest's sharding): a long suite of many
#   short cases, which in one process would take long and one per process
#   would pay a start-up per case.
#   Labels: `unit`, or `program` for an ISOLATED program; `device`; the
#   subsystem's name; and any given after LABELS.
function(hm_add_test subsystem)
  cmake_parse_arguments(ARG "ISOLATED" "" "DEPS;LABELS;ISOLATE;DEVICE;SHARDS;ALONE" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp)
  if(NOT _src)
    return()
  endif()
  set(_exe hm_test_${subsystem})
  add_executable(${_exe} ${_src})
  target_link_libraries(${_exe} PRIVATE hm_testsupport ${ARG_DEPS})
  target_precompile_headers(${_exe} REUSE_FROM hm_test_pch)
  target_compile_options(${_exe} PRIVATE ${HM_TEST_COMPILE_OPTIONS})
  hm_compile_alone(${ARG_ALONE})
  # The tests read the build tree's program folder.
  add_dependencies(${_exe} program_folder)
  if(ARG_ISOLATED)
    set(_kind program)
  else()
    set(_kind unit)
  endif()
  hm_register_gtest(${_exe}
    KIND ${_kind}
    LABELS ${subsystem} ${ARG_LABELS}
    ISOLATE ${ARG_ISOLATE}
    DEVICE ${ARG_DEVICE}
    SHARDS ${ARG_SHARDS})
endfunction()

# hm_register_gtest(<target> KIND unit|program LABELS ... ISOLATE ... DEVICE ... SHARDS ...)
#   Registers the test program's suites with CTest. The list of suites and
#   cases is read from the program (--gtest_list_tests) when ctest runs and
#   the program is newer than the last list, as gtest_discover_tests does,
#   or the include file written here is (CMake writes it again when the
#   suites' kinds or labels change).
function(hm_register_gtest target)
  cmake_parse_arguments(ARG "" "KIND" "LABELS;ISOLATE;DEVICE;SHARDS" ${ARGN})
  set(_base ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(_list ${_base}_tests.cmake)
  set(_include ${_base}_include.cmake)
  string(REPLACE ";" "," _labels "${ARG_LABELS}")
  string(REPLACE ";" "," _isolate "${ARG_ISOLATE}")
  string(REPLACE ";" "," _device "${ARG_DEVICE}")
  string(REPLACE ";" "," _shards "${ARG_SHARDS}")
  string(REPLACE ";" "," _launcher "${HM_TEST_LAUNCHER}")
  set(_script ${CMAKE_SOURCE_DIR}/cmake/HmGtestSuites.cmake)
  file(GENERATE OUTPUT ${_include} CONTENT
"set(_exe \"$<TARGET_FILE:${target}>\")
set(_list \"${_list}\")
if(EXISTS \"\${_exe}\")
  if(NOT EXISTS \"\${_list}\" OR \"\${_exe}\" IS_NEWER_THAN \"\${_list}\" OR \"${_script}\" IS_NEWER_THAN \"\${_list}\"
     OR \"${_include}\" IS_NEWER_THAN \"\${_list}\")
    execute_process(COMMAND \"${CMAKE_COMMAND}\"
        -D \"EXE=\${_exe}\" -D \"OUT=\${_list}\" -D \"NAME=${target}\" -D \"KIND=${ARG_KIND}\"
        -D \"LABELS=${_labels}\" -D \"ISOLATE=${_isolate}\" -D \"DEVICE=${_device}\" -D \"SHARDS=${_shards}\"
        -D \"LAUNCHER=${_launcher}\" -D \"TIMEOUT=${HM_TEST_TIMEOUT}\" -D \"SOURCE_DIR=${CMAKE_SOURCE_DIR}\" -D \"BINARY_DIR=${CMAKE_BINARY_DIR}\"
        -P \"${_script}\"
      RESULT_VARIABLE _rc)
    if(NOT _rc EQUAL 0)
      add_test(${target}_NOT_LISTED \"${target}_could_not_list_its_tests\")
      return()
    endif()
  endif()
  include(\"\${_list}\")
else()
  add_test(${target}_NOT_BUILT \"${target}_NOT_BUILT\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${_include})
endfunction()

# hm_light_mocs(<dir>): the AUTOMOC collection file of every target below
# <dir> compiles without the precompiled header and outside the unity
# batches (it holds no code of ours while each moc file is included by its
# source; should one ever not be, it still compiles, only slower).
function(hm_light_mocs dir)
  get_property(_targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    get_target_property(_automoc ${_t} AUTOMOC)
    get_target_property(_type ${_t} TYPE)
    if(_automoc AND NOT _type STREQUAL "INTERFACE_LIBRARY" AND NOT _type STREQUAL "UTILITY")
      get_target_property(_bin ${_t} BINARY_DIR)
      set_source_files_properties(${_bin}/${_t}_autogen/mocs_compilation.cpp
        DIRECTORY ${dir}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  get_property(_subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(_d IN LISTS _subdirs)
    hm_light_mocs(${_d})
  endforeach()
endfunction()
