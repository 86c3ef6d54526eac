#include "platform/input/input_backend.h"

#include "platform/atspi/focused_text.h"
#include "platform/portal/devices.h"
#include "platform/portal/input.h"
#include "platform/x11/focus.h"
#include "platform/x11/qt_clipboard.h"
#include "platform/x11/xtest_accessibility.h"
#include "platform/x11/xtest_keyboard.h"
#include "platform/x11/xtest_media_keys.h"
#include "platform/x11/xtest_mouse.h"

#include <QString>

bool InputBackend::waylandSession() {
  return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool InputBackend::portal() {
  static const bool chosen = waylandSession();
  return chosen;
}

// The only place that names the backends. Each layer is made at its first
// use and kept for the run; the portal's share one remote-desktop session.

Keyboard& Keyboard::system() {
  static XTestKeyboard keyboard;
  if (!InputBackend::portal()) return keyboard;
  static PortalKeyboard portalKeyboard(PortalInput::shared());
  return portalKeyboard;
}

Mouse& Mouse::system() {
  static XTestMouse mouse;
  if (!InputBackend::portal()) return mouse;
  static PortalMouse portalMouse(PortalInput::shared());
  return portalMouse;
}

MediaKeys& MediaKeys::system() {
  static XTestMediaKeys keys;
  if (!InputBackend::portal()) return keys;
  static PortalMediaKeys portalKeys(PortalInput::shared());
  return portalKeys;
}

// The focused text is the AT-SPI bus's in both sessions; on X11 it is looked
// for first in the application that owns the X focus window, on Wayland there
// is no X focus to go by.
Accessibility& Accessibility::system() {
  static AtSpiFocusedText byXFocus(XFocus::processId);
  static XTestAccessibility accessibility(byXFocus);
  if (!InputBackend::portal()) return accessibility;
  static AtSpiFocusedText alone;
  static PortalAccessibility portalAccessibility(PortalInput::shared(), alone);
  return portalAccessibility;
}

// QClipboard in both sessions.
Clipboard& Clipboard::system() {
  static QtClipboard clipboard;
  return clipboard;
}
