#include "tests/support/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Other programs' windows come and go while we read them; a window gone
// midway is skipped, not the end of the test (Xlib's default handler exits).
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

struct Connection {
  Connection() { XSetErrorHandler(ignoreErrors); }
  Display* display = XOpenDisplay(nullptr);
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
};

QByteArray property(Display* display, ::Window window, Atom name, Atom type) {
  Atom actual = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  QByteArray bytes;
  if (XGetWindowProperty(display, window, name, 0, 1024, False, type, &actual, &format, &count, &after, &data) ==
          Success &&
      data) {
    bytes = QByteArray(reinterpret_cast<const char*>(data), int(count * (format == 32 ? sizeof(long) : format / 8)));
    XFree(data);
  }
  return bytes;
}

}  // namespace

std::vector<XWindows::Window> XWindows::ofProcess(long pid) {
  std::vector<Window> found;
  Connection x;
  if (!x.display) return found;
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(x.display, DefaultRootWindow(x.display), &root, &parent, &children, &count)) return found;
  const Atom pidAtom = XInternAtom(x.display, "_NET_WM_PID", False);
  const Atom nameAtom = XInternAtom(x.display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(x.display, "UTF8_STRING", False);
  for (unsigned int i = 0; i < count; ++i) {
    const QByteArray owner = property(x.display, children[i], pidAtom, XA_CARDINAL);
    if (owner.size() < int(sizeof(long)) || *reinterpret_cast<const long*>(owner.constData()) != pid) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display, children[i], &attributes)) continue;
    found.push_back({children[i], QString::fromUtf8(property(x.display, children[i], nameAtom, utf8)),
                     QSize(attributes.width, attributes.height), attributes.map_state == IsViewable});
  }
  if (children) XFree(children);
  return found;
}

bool XWindows::close(unsigned long id) {
  Connection x;
  if (!x.display) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = id;
  event.xclient.message_type = XInternAtom(x.display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(x.display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x.display, id, False, NoEventMask, &event) != 0;
  XFlush(x.display);
  return sent;
}
