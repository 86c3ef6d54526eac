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

// The windows right under `window`, bottom first.
std::vector<::Window> childrenOf(Display* display, ::Window window) {
  ::Window root = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  std::vector<::Window> windows;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return windows;
  windows.assign(children, children + count);
  if (children) XFree(children);
  return windows;
}

// The windows right under the root, bottom first.
std::vector<::Window> topLevel(Display* display) { return childrenOf(display, DefaultRootWindow(display)); }

// The process a window says it belongs to, 0 where it does not say.
long pidOf(Display* display, ::Window window) {
  const QByteArray owner =
      property(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL);
  return owner.size() >= int(sizeof(long)) ? *reinterpret_cast<const long*>(owner.constData()) : 0;
}

// The title a window gives itself (_NET_WM_NAME).
QString titleOf(Display* display, ::Window window) {
  return QString::fromUtf8(property(display, window, XInternAtom(display, "_NET_WM_NAME", False),
                                    XInternAtom(display, "UTF8_STRING", False)));
}

// Where `window` lies on the screen.
QRect onScreen(Display* display, ::Window window) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, window, &attributes)) return {};
  int x = 0, y = 0;
  ::Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return QRect(x, y, attributes.width, attributes.height);
}

// The first window of `pid` at or below `window`, a few levels down.
::Window ownWindowIn(Display* display, ::Window window, long pid, int depth) {
  if (pidOf(display, window) == pid) return window;
  if (depth == 0) return 0;
  for (::Window child : childrenOf(display, window))
    if (const ::Window found = ownWindowIn(display, child, pid, depth - 1)) return found;
  return 0;
}

}  // namespace

std::vector<XWindows::Framed> XWindows::framedOf(long pid) {
  std::vector<Framed> found;
  Connection x;
  if (!x.display || pid == 0) return found;
  for (::Window frame : topLevel(x.display)) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display, frame, &attributes) || attributes.map_state != IsViewable ||
        attributes.override_redirect)
      continue;
    const ::Window client = ownWindowIn(x.display, frame, pid, 3);
    if (!client || client == frame) continue;
    Framed window{client, titleOf(x.display, client), onScreen(x.display, frame), onScreen(x.display, client), {}, {}};
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(x.display, client, &hints, &supplied)) {
      if (hints.flags & PMinSize) window.minimum = QSize(hints.min_width, hints.min_height);
      if (hints.flags & PMaxSize) window.maximum = QSize(hints.max_width, hints.max_height);
    }
    found.push_back(window);
  }
  return found;
}

std::vector<XWindows::Window> XWindows::ofProcess(long pid) {
  std::vector<Window> found;
  Connection x;
  // A process that did not start owns no window, not every one without a pid.
  if (!x.display || pid == 0) return found;
  for (::Window window : topLevel(x.display)) {
    if (pidOf(x.display, window) != pid) continue;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display, window, &attributes)) continue;
    found.push_back({window, titleOf(x.display, window),
                     QSize(attributes.width, attributes.height), attributes.map_state == IsViewable,
                     attributes.override_redirect != 0});
  }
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

std::vector<XWindows::Menu> XWindows::openMenus() {
  std::vector<Menu> found;
  Connection x;
  if (!x.display) return found;
  const Atom typeAtom = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE", False);
  const Atom menus[] = {XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_POPUP_MENU", False),
                        XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", False),
                        XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_MENU", False)};
  const Atom normal = XInternAtom(x.display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
  for (::Window window : topLevel(x.display)) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x.display, window, &attributes) || attributes.map_state != IsViewable ||
        !attributes.override_redirect)
      continue;
    const QByteArray types = property(x.display, window, typeAtom, XA_ATOM);
    const auto* list = reinterpret_cast<const long*>(types.constData());
    bool menu = false;
    for (qsizetype t = 0; t < types.size() / qsizetype(sizeof(long)); ++t)
      for (Atom kind : menus) menu = menu || Atom(list[t]) == kind;
    // Qt marks its popup menus as normal windows: one that bypasses the
    // window manager and is larger than a tooltip's line is taken as one.
    const bool popup = types.isEmpty() || Atom(list[0]) == normal;
    if (!menu && !(popup && attributes.width >= 60 && attributes.height >= 60)) continue;
    found.push_back({window, pidOf(x.display, window),
                     QRect(attributes.x, attributes.y, attributes.width, attributes.height)});
  }
  return found;
}

QImage XWindows::grab(const QRect& area) {
  Connection x;
  if (!x.display) return {};
  XImage* shot = XGetImage(x.display, DefaultRootWindow(x.display), area.x(), area.y(), unsigned(area.width()),
                           unsigned(area.height()), AllPlanes, ZPixmap);
  if (!shot) return {};
  QImage image(area.size(), QImage::Format_RGB32);
  for (int y = 0; y < area.height(); ++y)
    for (int x2 = 0; x2 < area.width(); ++x2) image.setPixel(x2, y, QRgb(XGetPixel(shot, x2, y) | 0xff000000u));
  XDestroyImage(shot);
  return image;
}

bool XWindows::selectionOwned(const char* name) {
  Connection x;
  return x.display && XGetSelectionOwner(x.display, XInternAtom(x.display, name, False)) != None;
}

bool XWindows::focus(unsigned long id) {
  Connection x;
  if (!x.display) return false;
  XSetInputFocus(x.display, id, RevertToPointerRoot, CurrentTime);
  XSync(x.display, False);
  return true;
}
