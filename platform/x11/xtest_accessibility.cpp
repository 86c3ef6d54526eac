#include "platform/x11/xtest_accessibility.h"

#include "platform/desktop/graphical_session.h"
#include "platform/x11/display.h"

// XTest reaches only XWayland clients in a Wayland session.
bool XTestAccessibility::trusted() { return !GraphicalSession::waylandSession() && XDisplay::available(); }
