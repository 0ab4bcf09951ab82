# Helpers shared by every subsystem folder.
#
# hm_add_subsystem(<name> DEPS <targets...>)
#   One static library per folder, built from every .cpp below the folder
#   (platform/ backends included), so adding a module never means editing
#   a shared list.
function(hm_add_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE _src CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
       ${CMAKE_CURRENT_SOURCE_DIR}/*.h
       ${CMAKE_CURRENT_SOURCE_DIR}/*.qrc)
  add_library(${name} STATIC ${_src} ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_precompile_headers(${name} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/hm_pch.h)
endfunction()

# hm_add_test(<subsystem> DEPS <targets...>)
#   One GoogleTest executable per subsystem from tests/<subsystem>/*.cpp,
#   each test case registered with CTest.
function(hm_add_test subsystem)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${subsystem}/*.cpp)
  if(NOT _src)
    return()
  endif()
  set(_exe hm_test_${subsystem})
  add_executable(${_exe} ${_src})
  target_link_libraries(${_exe} PRIVATE hm_testsupport ${ARG_DEPS} GTest::gtest GTest::gmock)
  target_precompile_headers(${_exe} PRIVATE ${CMAKE_SOURCE_DIR}/cmake/hm_pch.h)
  gtest_discover_tests(${_exe}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HM_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
               TIMEOUT 300)
endfunction()
