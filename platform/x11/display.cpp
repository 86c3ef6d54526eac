/*
 * Shares one X connection among all callers, serialised by a mutex. A server without XTEST is
 * treated like no server.
 */
#include "platform/x11/display.h"

#include <mutex>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

struct Connection {
  std::mutex lock;
  Display* display = nullptr;
};

Connection& connection() {
  static Connection* const opened = [] {
    auto* c = new Connection;
    c->display = XOpenDisplay(nullptr);
    int event = 0, error = 0, major = 0, minor = 0;
    if (c->display && !XTestQueryExtension(c->display, &event, &error, &major, &minor)) {
      XCloseDisplay(c->display);
      c->display = nullptr;
    }
    return c;
  }();
  return *opened;
}

}  // namespace

bool XDisplay::with(const std::function<void(_XDisplay*)>& fn) {
  Connection& c = connection();
  std::lock_guard guard(c.lock);
  if (!c.display) return false;
  // The lock is held while fn runs and is not recursive, so fn must not call `with` or `available`
  // again.
  fn(c.display);
  return true;
}

bool XDisplay::available() { return with([](Display*) {}); }
