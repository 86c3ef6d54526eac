#pragma once

#include <QByteArray>

// The graphical session this process shows itself in, looked at before Qt
// starts.
namespace GraphicalSession {

// An X display is set, or a Wayland compositor answers at WAYLAND_DISPLAY
// (or has handed over its socket in WAYLAND_SOCKET). A WAYLAND_DISPLAY whose
// compositor is gone is no session: Qt would end the process on it.
bool present();

// The Qt platform this run asks for: "xcb" wherever an X display is set, in
// a Wayland session too (through Xwayland), so that what arrives does not
// depend on whether Qt's Wayland plugin happens to be installed; "wayland"
// where there is a compositor alone. Empty where QT_QPA_PLATFORM names one:
// the user's choice stands.
QByteArray platform();

// A Wayland session, read afresh: XDG_SESSION_TYPE is "wayland" or
// WAYLAND_DISPLAY is set. Where it is, XTest reaches only XWayland clients.
bool waylandSession();

}  // namespace GraphicalSession
