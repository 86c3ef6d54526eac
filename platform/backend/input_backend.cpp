#include "platform/backend/input_backend.h"

#include "platform/atspi/focused_text.h"
#include "platform/desktop/graphical_session.h"
#include "platform/portal/devices.h"
#include "platform/portal/input.h"
#include "platform/x11/focus.h"
#include "platform/x11/qt_clipboard.h"
#include "platform/x11/xtest_accessibility.h"
#include "platform/x11/xtest_keyboard.h"
#include "platform/x11/xtest_media_keys.h"
#include "platform/x11/xtest_mouse.h"

#include <QString>

bool InputBackend::portal() {
  static const bool chosen = GraphicalSession::waylandSession();
  return chosen;
}

// The only place that names the backends. Each layer is made at its first
// use and kept for the run; the portal's share one remote-desktop session.

namespace {

template <typename Layer, typename XTestLayer, typename PortalLayer>
Layer& chosen() {
  static XTestLayer x11;
  if (!InputBackend::portal()) return x11;
  static PortalLayer portal(PortalInput::shared());
  return portal;
}

}  // namespace

Keyboard& Keyboard::system() { return chosen<Keyboard, XTestKeyboard, PortalKeyboard>(); }

Mouse& Mouse::system() { return chosen<Mouse, XTestMouse, PortalMouse>(); }

MediaKeys& MediaKeys::system() { return chosen<MediaKeys, XTestMediaKeys, PortalMediaKeys>(); }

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
