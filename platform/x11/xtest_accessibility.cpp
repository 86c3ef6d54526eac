#include "platform/x11/xtest_accessibility.h"

#include "platform/input/input_backend.h"
#include "platform/x11/display.h"

// XTest reaches only XWayland clients in a Wayland session.
bool XTestAccessibility::trusted() { return !InputBackend::waylandSession() && XDisplay::available(); }
