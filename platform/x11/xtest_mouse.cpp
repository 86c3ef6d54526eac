/*
 * Reads and drives the X pointer, each call borrowing the display through XDisplay::with.
 */
#include "platform/x11/xtest_mouse.h"

#include "platform/x11/display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

std::optional<QPoint> XTestMouse::position() {
  std::optional<QPoint> place;
  XDisplay::with([&](Display* display) {
    Window root = 0, child = 0;
    int x = 0, y = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    // False means the pointer is on another screen than this root window, so no position is given.
    if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &winX, &winY, &mask))
      place = QPoint(x, y);
  });
  return place;
}

void XTestMouse::warp(QPoint to) {
  XDisplay::with([&](Display* display) {
    XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, to.x(), to.y());
    // Waits until the server has handled the request, so a following position() sees the move.
    XSync(display, False);
  });
}

void XTestMouse::button(Button which, bool down) {
  XDisplay::with([&](Display* display) {
    // X numbers the left button 1, the middle 2 and the right 3.
    XTestFakeButtonEvent(display, which == Button::left ? 1 : 3, down ? True : False, CurrentTime);
    XSync(display, False);
  });
}
