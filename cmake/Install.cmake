# SPDX-License-Identifier: GPL-3.0-or-later
# `cmake --install` puts the program into bin/ and its files into
# share/harmonaut/, where the program looks for them beside its executable
# (../share/harmonaut), plus the desktop entry, the icon and the licences.
include(GNUInstallDirs)
set(HM_INSTALL_SHARE ${CMAKE_INSTALL_DATADIR}/harmonaut)

install(TARGETS harmonaut RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Language: the interface texts, every language's help folder, and the
# courses the build writes (tools/tutorwriter).
file(GLOB _hm_languages CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/Language/*.lan)
install(FILES ${_hm_languages} DESTINATION ${HM_INSTALL_SHARE}/Language)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/Language/
        DESTINATION ${HM_INSTALL_SHARE}/Language
        FILES_MATCHING PATTERN "*.html" PATTERN "*.css" PATTERN "*.png" PATTERN "*.svg")
install(FILES ${HM_COURSE_FILES} DESTINATION ${HM_INSTALL_SHARE}/Language)

file(GLOB _hm_media CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/Media/*.wav)
install(FILES ${_hm_media} DESTINATION ${HM_INSTALL_SHARE}/Media)

install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/harmonaut.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
# The set-up (.hmt) and tutor (.tut) file types, so that file managers offer
# Harmonaut for them (the desktop entry names them in MimeType).
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/harmonaut-mime.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME harmonaut.xml)
install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/harmonaut.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/resources/LICENSES.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/harmonaut)
