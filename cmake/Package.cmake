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
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ZANTOVEL_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://zantovel.app/support)
# Depends: the libraries the program and its modules link (dpkg-shlibdeps),
# Qt's X11 platform plugin, without which no Qt program starts, and bluetoothd,
# which the link is made of.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, bluez")
# Recommends: what only some features need. The libraries opened on first use
# (web lookups, HEIC photos, the credential store), WebP photos, the players'
# common tool, a Secret Service, the status icon on GNOME, the remote-desktop
# portal of Wayland sessions and a sound server.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "libcurl4, libheif1, libsecret-1-0, qt6-image-formats-plugins, playerctl, gnome-keyring | libkf5wallet-bin, gnome-shell-extension-appindicator, xdg-desktop-portal, pulseaudio | pipewire-pulse")
include(CPack)
