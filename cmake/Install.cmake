# Where an installed Zantovel lies, relative to the install prefix
# (GNUInstallDirs): the program in bin/, its modules in lib/zantovel/ (found
# from the program by ZANTOVEL_MODULE_FOLDER), the status picture and program
# icon in share/icons/hicolor (found from the program by ZANTOVEL_ICON_FOLDER),
# the README in share/doc/zantovel (found by ZANTOVEL_DOC_FOLDER), the desktop
# entry, AppStream metadata and manual page in share/.

install(TARGETS zantovel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_property(zantovel_modules GLOBAL PROPERTY ZANTOVEL_MODULES)
install(TARGETS ${zantovel_modules}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zantovel
  # Opened with dlopen, never run.
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The menu entry and the AppStream metadata are named after the program's
# id, which is its bus name too (platform/dbus/single_instance.h): software
# centres match the metadata to its menu entry by that name. The program sets
# it as its desktop file name, so that desktops match its windows to the entry.
set(ZANTOVEL_APP_ID app.zantovel.Zantovel)

# The menu entry runs the program by its installed path, which is known only
# when installing (a package is staged under one prefix and installed under
# another): cmake/DesktopEntry.cmake writes and installs it then.
install(CODE "
  set(ZANTOVEL_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/resources/${ZANTOVEL_APP_ID}.desktop.in\")
  set(ZANTOVEL_DESKTOP_WORK \"${CMAKE_BINARY_DIR}/install\")
  set(ZANTOVEL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ZANTOVEL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/DesktopEntry.cmake\")
")

# The release's notes: Debian's changelog (a native package's, as the
# project is its own upstream), the AppStream metadata and the manual page,
# all naming the version and ZANTOVEL_RELEASE_DATE. Made here with the
# project's version; cpack writes them again with the package's
# (cmake/PackageStaged.cmake).
set(ZANTOVEL_MAINTAINER "Zantovel <support@zantovel.app>" CACHE STRING
  "The package's maintainer, as Debian writes it: name <address>")
set(zantovel_changelog ${CMAKE_BINARY_DIR}/install/changelog.gz)
set(zantovel_metainfo ${CMAKE_BINARY_DIR}/install/${ZANTOVEL_APP_ID}.metainfo.xml)
set(zantovel_manual ${CMAKE_BINARY_DIR}/install/zantovel.1.gz)
add_custom_command(OUTPUT ${zantovel_changelog} ${zantovel_metainfo} ${zantovel_manual}
  COMMAND ${CMAKE_COMMAND} -DZANTOVEL_VERSION=${PROJECT_VERSION} -DZANTOVEL_RELEASE_DATE=${ZANTOVEL_RELEASE_DATE}
    -DZANTOVEL_MAINTAINER=${ZANTOVEL_MAINTAINER} -DZANTOVEL_SOURCE=${CMAKE_SOURCE_DIR}
    -DZANTOVEL_CHANGELOG=${zantovel_changelog} -DZANTOVEL_METAINFO=${zantovel_metainfo}
    -DZANTOVEL_MANUAL=${zantovel_manual} -P ${CMAKE_SOURCE_DIR}/cmake/ReleaseNotes.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/cmake/ReleaseNotes.cmake ${CMAKE_SOURCE_DIR}/resources/debian/changelog.in
    ${CMAKE_SOURCE_DIR}/resources/${ZANTOVEL_APP_ID}.metainfo.xml.in ${CMAKE_SOURCE_DIR}/resources/zantovel.1.in
  VERBATIM)
add_custom_target(zantovel_release_notes ALL DEPENDS ${zantovel_changelog} ${zantovel_metainfo} ${zantovel_manual})
install(FILES ${zantovel_metainfo} DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${zantovel_manual} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${zantovel_changelog}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zantovel)
# lintian's word on a check that cannot see the fortified build (the file
# says why); lintian reads it from the installed package.
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME zantovel)
# The README, opened by the program itself (found by ZANTOVEL_DOC_FOLDER), so
# it stays as it is.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zantovel)
