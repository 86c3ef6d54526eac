#include "platform/input/mouse.h"

#include "platform/input/input_backend.h"
#include "platform/portal/devices.h"
#include "platform/x11/display.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

class XTestMouse final : public Mouse {
public:
  std::optional<QPoint> position() override {
    std::optional<QPoint> place;
    XDisplay::with([&](Display* display) {
      Window root = 0, child = 0;
      int x = 0, y = 0, winX = 0, winY = 0;
      unsigned mask = 0;
      if (XQueryPointer(display, DefaultRootWindow(display), &root, &child, &x, &y, &winX, &winY, &mask))
        place = QPoint(x, y);
    });
    return place;
  }

  void warp(QPoint to) override {
    XDisplay::with([&](Display* display) {
      XWarpPointer(display, 0, DefaultRootWindow(display), 0, 0, 0, 0, to.x(), to.y());
      XSync(display, False);
    });
  }

  void button(Button which, bool down) override {
    XDisplay::with([&](Display* display) {
      XTestFakeButtonEvent(display, which == Button::left ? 1 : 3, down ? True : False, CurrentTime);
      XSync(display, False);
    });
  }
};

}  // namespace

Mouse& Mouse::system() {
  static XTestMouse mouse;
  if (InputBackend::portal()) return PortalDevices::mouse();
  return mouse;
}
