/*
 * Reads parents and properties of windows that may vanish at any time, and supplies the error
 * guard such reads run under.
 */
#include "platform/x11/window_tree.h"

#include "platform/x11/display.h"

#include <X11/Xlib.h>

namespace {

int ignoreError(Display*, XErrorEvent*) { return 0; }

}  // namespace

void XWindowTree::ignoringErrors(Display* display, const std::function<void()>& fn) {
  XSync(display, False);
  const XErrorHandler before = XSetErrorHandler(ignoreError);
  fn();
  // Errors arrive later than the requests that cause them. This waits for them all while the
  // ignoring handler is still set; restoring it earlier would let a late one reach the former
  // handler.
  XSync(display, False);
  XSetErrorHandler(before);
}

unsigned long XWindowTree::parentOf(Display* display, unsigned long window) {
  Window root = 0, parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
  // Xlib allocates the child list even though only the parent is wanted.
  if (children) XFree(children);
  // A top-level window reports None, so upward walks stop before the root.
  return parent == root ? None : parent;
}

std::optional<unsigned long> XWindowTree::firstValue(Display* display, unsigned long window, unsigned long name,
                                                     unsigned long type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::optional<unsigned long> value;
  // Asks for a single 32-bit item, which Xlib returns as a C long, hence the cast.
  if (XGetWindowProperty(display, window, name, 0, 1, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      actual == type && format == 32 && count == 1 && data)
    value = *reinterpret_cast<const unsigned long*>(data);
  // Data may be allocated even when the value was rejected.
  if (data) XFree(data);
  return value;
}

bool XWindowTree::embedded(unsigned long window) {
  bool inside = false;
  XDisplay::with([&](Display* display) {
    ignoringErrors(display, [&] { inside = parentOf(display, window) != None; });
  });
  return inside;
}
