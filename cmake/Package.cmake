# The Debian package (cpack in a build folder): what cmake/Install.cmake
# installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zantovel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Zantovel)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "phone as a remote keyboard and control surface")
set(CPACK_PACKAGE_DESCRIPTION "Zantovel turns a paired phone into a remote keyboard and control surface
for the desktop. The phone connects over Bluetooth LE, with the computer as
the peripheral. Zantovel types the phone's text into the focused
application, runs its grid buttons (programs, desk macros, shortcut keys),
moves the pointer, and sends machine statistics, the current track and
widget-board data back to the phone.")
# Staged with DESTDIR under the prefix the package installs to, so that what
# is written while installing (the menu entry's Exec) names that prefix.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders as Debian has them, whatever the umask of the one who packs.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZANTOVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zantovel.app/support)
# Depends: the libraries the program and its modules link, plus Qt's X11
# platform plugin, without which no Qt program starts, and bluetoothd, which
# the link is made of. The libraries are found by dpkg-shlibdeps in
# cmake/PackageStaged.cmake, not by CPack's own call: with that, CPack adds a
# postinst and a postrm that run ldconfig for any shared object under
# /usr/lib, here the private modules in /usr/lib/zantovel, which ldconfig
# never reads. So the package has no maintainer scripts, and removing it
# leaves nothing behind (no "rc" state).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, bluez")
# Recommends: what every desktop wants, none of it a desktop's own part: the
# libraries opened on first use (web lookups, HEIC photos, the credential
# store), WebP photos, the players' common tool, lspci for the graphics-card
# widget, a Secret Service (GNOME Keyring, or KDE's KWallet, which KDE Plasma
# has) and a sound server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libcurl4, libheif1, libsecret-1-0, qt6-image-formats-plugins, playerctl, pciutils, gnome-keyring | libkf5wallet-bin, pulseaudio | pipewire-pulse")
# Suggests: the parts of one desktop, which the README names per desktop.
# GNOME's AppIndicator extension (brings gnome-shell, and gdm3 with it, where
# GNOME is not there); the remote-desktop portal's backend of GNOME or KDE
# Plasma for Wayland sessions (it brings the portal itself); QCA's plugins,
# without which KWallet's Secret Service refuses every session.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS
  "gnome-shell-extension-appindicator, xdg-desktop-portal-gnome | xdg-desktop-portal-kde, libqca-qt5-2-plugins")
# Run on the staged files before they are packed: the libraries they link and
# the release's notes with the package's version (cpack -D
# CPACK_PACKAGE_VERSION=... included).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackageStaged.cmake)
# Run on the packed .deb: the modes of its members, whatever the umask.
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/PackagePacked.cmake)
set(CPACK_ZANTOVEL_SOURCE ${CMAKE_SOURCE_DIR})
set(CPACK_ZANTOVEL_RELEASE_DATE ${ZANTOVEL_RELEASE_DATE})
set(CPACK_ZANTOVEL_APP_ID ${ZANTOVEL_APP_ID})
set(CPACK_ZANTOVEL_DATADIR ${CMAKE_INSTALL_DATADIR})
set(CPACK_ZANTOVEL_MANDIR ${CMAKE_INSTALL_MANDIR})
include(CPack)
