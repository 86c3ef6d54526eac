# Where an installed Zantovel lies, relative to the install prefix
# (GNUInstallDirs): the program in bin/, its modules in lib/zantovel/ (found
# from the program by ZANTOVEL_MODULE_FOLDER), the status picture and program
# icon in share/icons/hicolor (found from the program by ZANTOVEL_ICON_FOLDER),
# the README in share/doc/zantovel (found by ZANTOVEL_DOC_FOLDER), the desktop
# entry and AppStream metadata in share/.

install(TARGETS zantovel RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
get_property(zantovel_modules GLOBAL PROPERTY ZANTOVEL_MODULES)
install(TARGETS ${zantovel_modules}
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zantovel
  # Opened with dlopen, never run.
  PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/icons/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons)

# The menu entry runs the program by its installed path, which is known only
# when installing (a package is staged under one prefix and installed under
# another): cmake/DesktopEntry.cmake writes and installs it then.
install(CODE "
  set(ZANTOVEL_DESKTOP_TEMPLATE \"${CMAKE_SOURCE_DIR}/resources/zantovel.desktop.in\")
  set(ZANTOVEL_DESKTOP_WORK \"${CMAKE_BINARY_DIR}/install\")
  set(ZANTOVEL_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(ZANTOVEL_DATADIR \"${CMAKE_INSTALL_DATADIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/DesktopEntry.cmake\")
")

configure_file(${CMAKE_SOURCE_DIR}/resources/app.zantovel.Zantovel.metainfo.xml.in
  ${CMAKE_BINARY_DIR}/install/app.zantovel.Zantovel.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/install/app.zantovel.Zantovel.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Debian's documentation pair: the copyright and the changelog (a native
# package's, as the project is its own upstream), compressed the way its
# policy asks (gzip -9, no name or time in the header).
set(ZANTOVEL_MAINTAINER "Zantovel <support@zantovel.app>" CACHE STRING
  "The package's maintainer, as Debian writes it: name <address>")
configure_file(${CMAKE_SOURCE_DIR}/resources/debian/changelog.in ${CMAKE_BINARY_DIR}/install/changelog @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/install/changelog.gz
  COMMAND gzip -9 -n -f -k ${CMAKE_BINARY_DIR}/install/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/install/changelog
  VERBATIM)
add_custom_target(zantovel_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/install/changelog.gz)
install(FILES ${CMAKE_SOURCE_DIR}/resources/debian/copyright ${CMAKE_BINARY_DIR}/install/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zantovel)
# The README, opened by the program itself (found by ZANTOVEL_DOC_FOLDER), so
# it stays as it is.
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/zantovel)
