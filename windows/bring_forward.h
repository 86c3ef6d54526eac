#pragma once

#include <QString>

class QWidget;

// Shows the window over the others and gives it the keyboard, as a window the
// user just asked for comes up.
void bringForward(QWidget& window);

// The same for a request the user made elsewhere (a second start, a click in
// the panel), where the window may be minimised or covered: `token` is the
// activation token that came with the request (an xdg-activation token on
// Wayland, the launcher's startup id on X11), which lets the desktop hand
// the window the focus; empty when none came.
void bringForward(QWidget& window, const QString& token);
