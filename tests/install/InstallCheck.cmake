# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a fresh temporary prefix and checks the result:
# the layout, the desktop entry (desktop-file-validate), and that the
# program's folder finder, run from the installed bin/, finds the help
# pages without HARMONAUT_PROGRAM_DIR.
# Arguments: -DBUILD_DIR=<build tree> -DPROBE=<hm_install_probe>
set(prefix ${BUILD_DIR}/install-check)
file(REMOVE_RECURSE ${prefix})

execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()

set(expected
  bin/harmonaut
  share/harmonaut/Language/English.lan
  share/harmonaut/Language/Stdtut_English.tut
  share/harmonaut/Language/Jzztut_English.tut
  share/harmonaut/Language/English/index.html
  share/harmonaut/Language/English/help.css
  share/harmonaut/Language/English/KeyboardShortcuts.html
  share/harmonaut/Media/Correct.wav
  share/applications/harmonaut.desktop
  share/mime/packages/harmonaut.xml
  share/icons/hicolor/scalable/apps/harmonaut.svg
  share/doc/harmonaut/LICENSE
  share/doc/harmonaut/LICENSES.md)
foreach(f IN LISTS expected)
  if(NOT EXISTS ${prefix}/${f})
    message(FATAL_ERROR "not installed: ${f}")
  endif()
endforeach()
file(GLOB pages ${prefix}/share/harmonaut/Language/English/*.html)
list(LENGTH pages count)
if(count LESS 48)
  message(FATAL_ERROR "only ${count} help pages installed")
endif()
# Nothing of the build or the sources besides what is shipped.
file(GLOB_RECURSE stray ${prefix}/share/harmonaut/*.json ${prefix}/share/harmonaut/*.md)
if(stray)
  message(FATAL_ERROR "not meant to be shipped: ${stray}")
endif()

find_program(VALIDATE desktop-file-validate)
if(NOT VALIDATE)
  message(FATAL_ERROR "desktop-file-validate is missing (scripts/install-deps installs it)")
endif()
execute_process(COMMAND ${VALIDATE} ${prefix}/share/applications/harmonaut.desktop
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR NOT out STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate: ${out}")
endif()

# Every type the desktop entry opens is defined by the installed MIME
# package, with the file name pattern of its kind.
file(READ ${prefix}/share/applications/harmonaut.desktop entry)
file(READ ${prefix}/share/mime/packages/harmonaut.xml mime)
if(NOT entry MATCHES "\nMimeType=([^\n]*)")
  message(FATAL_ERROR "the desktop entry names no MIME types")
endif()
set(types "${CMAKE_MATCH_1}")
foreach(pair "application/x-harmonaut-setup|*.hmt" "application/x-harmonaut-tutor|*.tut")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 type)
  list(GET pair 1 glob)
  list(FIND types ${type} at)
  if(at LESS 0)
    message(FATAL_ERROR "the desktop entry does not open ${type}")
  endif()
  string(FIND "${mime}" "<mime-type type=\"${type}\">" typeAt)
  string(FIND "${mime}" "<glob pattern=\"${glob}\"/>" globAt)
  if(typeAt LESS 0 OR globAt LESS typeAt)
    message(FATAL_ERROR "the MIME package does not define ${type} for ${glob}")
  endif()
endforeach()
# The desktop's own tool reads the package as a file manager's database
# would, when it is there.
find_program(UPDATE_MIME update-mime-database)
if(UPDATE_MIME)
  execute_process(COMMAND ${UPDATE_MIME} ${prefix}/share/mime RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  file(READ ${prefix}/share/mime/globs2 globs)
  if(NOT rc EQUAL 0 OR NOT globs MATCHES "application/x-harmonaut-setup:\\*\\.hmt"
     OR NOT globs MATCHES "application/x-harmonaut-tutor:\\*\\.tut")
    message(FATAL_ERROR "update-mime-database does not take the MIME package: ${out}")
  endif()
endif()

file(COPY ${PROBE} DESTINATION ${prefix}/bin)
get_filename_component(probe_name ${PROBE} NAME)
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=HARMONAUT_PROGRAM_DIR ${prefix}/bin/${probe_name}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0 OR NOT out MATCHES "help folder: ${prefix}/bin/../share/harmonaut/Language/English/")
  message(FATAL_ERROR "the installed program does not find its help:\n${out}${err}")
endif()
message(STATUS "${out}")
file(REMOVE_RECURSE ${prefix})
