/*
 * Talks to the window manager and to startup-notification listeners through properties and client
 * messages on the shared X connection. activate stamps the window with a time and then asks for it
 * to become active; completeStartup cuts its message into pieces and sends them in order. Both use
 * one hidden helper window, activate only when it has to ask for the server's time. Their success
 * means that the requests were issued, not that anyone acted on them.
 */
#include "platform/x11/window_activation.h"

#include "platform/x11/display.h"
#include "platform/x11/window_tree.h"

#include <QByteArray>
#include <algorithm>
#include <QRegularExpression>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Startup messages travel in pieces of this many bytes.
constexpr int kPieceBytes = 20;

// A window of our connection's own, never mapped: it asks the server for
// the time and sends the startup messages.
::Window helperWindow(Display* display) {
  // Created once and never destroyed, like the connection it belongs to. Callers run inside
  // XDisplay::with, whose lock also guards this variable.
  static ::Window window = 0;
  if (window == 0) {
    XSetWindowAttributes attributes{};
    // serverTime waits for this event; without the mask it would never return.
    attributes.event_mask = PropertyChangeMask;
    window = XCreateWindow(display, DefaultRootWindow(display), -10, -10, 1, 1, 0, CopyFromParent, InputOnly,
                           CopyFromParent, CWEventMask, &attributes);
  }
  return window;
}

// The server's current time: that of the change of a property of ours.
Time serverTime(Display* display) {
  const ::Window window = helperWindow(display);
  const Atom stamp = XInternAtom(display, "_ZANTOVEL_TIME", False);
  // Appending nothing leaves the property's content alone but still raises a PropertyNotify, which
  // carries the server's time.
  XChangeProperty(display, window, stamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  // XWindowEvent sends the buffered request and blocks; changes of other properties are skipped.
  do XWindowEvent(display, window, PropertyChangeMask, &event);
  while (event.type != PropertyNotify || event.xproperty.atom != stamp);
  return event.xproperty.time;
}

::Window activeWindow(Display* display) {
  return XWindowTree::firstValue(display, DefaultRootWindow(display),
                                 XInternAtom(display, "_NET_ACTIVE_WINDOW", False), XA_WINDOW)
      .value_or(0);
}

// A value of a startup message, quoted: backslash and quote are escaped.
QByteArray quoted(const QString& value) {
  QByteArray out = "\"";
  // Works on UTF-8 bytes: a"b becomes "a\"b" with its outer quotes.
  for (const char c : value.toUtf8()) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + '"';
}

}  // namespace

unsigned long XActivation::timeOf(const QString& startupId) {
  // Anchored at the very end: "app_TIME123" gives 123, "app_TIME123x" gives 0. A number too large
  // for unsigned long gives 0 as well, which activate takes as now.
  static const QRegularExpression stamp(QStringLiteral("_TIME([0-9]+)\\z"));
  const QRegularExpressionMatch match = stamp.match(startupId);
  return match.hasMatch() ? match.captured(1).toULong() : 0;
}

bool XActivation::managed(unsigned long window) {
  bool found = false;
  XDisplay::with([&](Display* display) {
    XWindowTree::ignoringErrors(display, [&] {
      const Atom state = XInternAtom(display, "WM_STATE", False);
      // The property's type is the WM_STATE atom itself, so one atom serves as name and type.
      found = XWindowTree::firstValue(display, window, state, state).has_value();
    });
  });
  return found;
}

bool XActivation::activate(unsigned long window, unsigned long time) {
  return XDisplay::with([&](Display* display) {
    XWindowTree::ignoringErrors(display, [&] {
      // Xlib takes 32-bit property data as C longs, so the Time variable can be passed as it is.
      const Time when = time != 0 ? Time(time) : serverTime(display);
      // The window's own latest user time, which the window manager weighs too.
      XChangeProperty(display, window, XInternAtom(display, "_NET_WM_USER_TIME", False), XA_CARDINAL, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&when), 1);
      XEvent event{};
      event.xclient.type = ClientMessage;
      event.xclient.window = window;
      event.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
      event.xclient.format = 32;
      event.xclient.data.l[0] = 1;  // asked by the application itself
      event.xclient.data.l[1] = long(when);
      // The window active now, 0 when the root names none.
      event.xclient.data.l[2] = long(activeWindow(display));
      // The message goes to the root window with the masks that a window manager listens on.
      XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                 &event);
    });
  });
}

bool XActivation::completeStartup(const QString& startupId) {
  if (startupId.isEmpty()) return false;
  return XDisplay::with([&](Display* display) {
    // The zero byte marks the end of the message for whoever joins the pieces.
    const QByteArray message = "remove: ID=" + quoted(startupId) + '\0';
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = helperWindow(display);
    event.xclient.format = 8;
    const Atom begin = XInternAtom(display, "_NET_STARTUP_INFO_BEGIN", False);
    const Atom more = XInternAtom(display, "_NET_STARTUP_INFO", False);
    // For the id a_TIME5 the message has 11 + 9 + 1 = 21 bytes: 20 go out under the begin type,
    // the last one under the other.
    for (qsizetype at = 0; at < message.size(); at += kPieceBytes) {
      event.xclient.message_type = at == 0 ? begin : more;
      // Cleared each time, so a short last piece is not followed by bytes of the one before.
      std::fill(std::begin(event.xclient.data.b), std::end(event.xclient.data.b), '\0');
      const QByteArray piece = message.mid(at, kPieceBytes);
      std::copy(piece.cbegin(), piece.cend(), event.xclient.data.b);
      XSendEvent(display, DefaultRootWindow(display), False, PropertyChangeMask, &event);
    }
    // Nothing here waits for a reply, so the pieces must be pushed out explicitly.
    XFlush(display);
  });
}

bool XActivation::buttonsHeld() {
  bool held = false;
  XDisplay::with([&](Display* display) {
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    // False means that the pointer is on another screen; held then stays false. The mask also
    // carries modifier keys, which the test below leaves out.
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rootX, &rootY, &x, &y, &mask))
      held = (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) != 0;
  });
  return held;
}
