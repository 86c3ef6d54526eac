#include "windows/bring_forward.h"

#include "platform/x11/window_activation.h"

#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

// A window just shown reaches the window manager a few round trips later;
// it is looked for this often, for at most this long (no window manager).
constexpr int kLookMs = 20;
constexpr int kLooks = 150;

// The window manager acts only on windows it has taken in.
void activateOnceManaged(QPointer<QWidget> window, unsigned long time, int looksLeft) {
  if (!window || !window->isVisible()) return;
  if (XActivation::managed(window->winId())) {
    XActivation::activate(window->winId(), time);
  } else if (looksLeft == 0) {
    window->activateWindow();
  } else {
    QTimer::singleShot(kLookMs, window, [window, time, looksLeft] { activateOnceManaged(window, time, looksLeft - 1); });
  }
}

}  // namespace

void bringForward(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}

void bringForward(QWidget& window, const QString& token) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    // Qt's Wayland plugin hands this token to the compositor with the next
    // activation, and only then: without one the compositor leaves a
    // covered window where it is.
    if (!token.isEmpty()) qputenv("XDG_ACTIVATION_TOKEN", token.toUtf8());
    bringForward(window);
    return;
  }
  // Qt's own request carries the time of the last event it saw, which the
  // window manager takes as older than the user's latest action and ignores;
  // a minimised window would stay so.
  window.show();
  window.raise();
  XActivation::completeStartup(token);
  activateOnceManaged(&window, XActivation::timeOf(token), kLooks);
}
