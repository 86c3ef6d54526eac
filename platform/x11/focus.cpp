/*
 * Finds the process behind the keyboard focus by climbing from the input window through its
 * parents until one carries a process id.
 */
#include "platform/x11/focus.h"

#include "platform/x11/display.h"
#include "platform/x11/window_tree.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

constexpr int deepestWalk = 64;

std::optional<long> pidOf(Display* display, Window window) {
  // True means the atom is not created: if it does not exist, no window can have the property.
  const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", True);
  if (pidAtom == None) return std::nullopt;
  const std::optional<unsigned long> pid = XWindowTree::firstValue(display, window, pidAtom, XA_CARDINAL);
  return pid ? std::optional<long>(static_cast<long>(*pid)) : std::nullopt;
}

Window inputWindow(Display* display) {
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  if (focus != PointerRoot && focus != None) return focus;
  Window root = 0, child = 0;
  int x = 0, y = 0, wx = 0, wy = 0;
  unsigned mask = 0;
  // child is the root's direct child under the pointer, None over the bare root; the walk then
  // ends without a result.
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &wx, &wy, &mask);
  return child;
}

}  // namespace

std::optional<long> XFocus::processId() {
  std::optional<long> pid;
  XDisplay::with([&](Display* display) {
    // The focused window may go while it is walked.
    XWindowTree::ignoringErrors(display, [&] {
      Window window = inputWindow(display);
      for (int depth = 0; window != None && depth < deepestWalk && !pid; ++depth) {
        pid = pidOf(display, window);
        // The focus is often on an inner window without the property; parentOf gives None below
        // the root.
        if (!pid) window = XWindowTree::parentOf(display, window);
      }
    });
  });
  return pid;
}
