/*
 * Inspects and steers the windows of the X server in DISPLAY through Xlib. Each query or request
 * opens a Connection of its own and closes it on return, so nothing carries over between calls;
 * StartupMessages instead keeps one open for its whole life, to gather messages sent to the root
 * window. The helpers read properties and walk the window tree, and the public functions filter
 * what they return by process, visibility or type. Without a display the results are empty, zero
 * or false.
 */
#include "tests/support/x_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <map>
#include <utility>

namespace {

// Other programs' windows come and go while we read them; a window gone
// midway is skipped, not the end of the test (Xlib's default handler exits).
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// The error handler belongs to the process, not to the connection, so it stays in place after the
// destructor. display is null when the server cannot be reached, and callers must test it before
// use.
struct Connection {
  Connection() { XSetErrorHandler(ignoreErrors); }
  Display* display = XOpenDisplay(nullptr);
  ~Connection() {
    if (display) XCloseDisplay(display);
  }
};

// Reads at most 4096 bytes, as the length 1024 counts 32-bit units. Xlib hands out format 32
// values as C longs, whatever their size on the wire, so with 8-byte longs a list of two windows
// gives 16 bytes here. A property that is absent or of another type gives an empty array.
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
  // A window that has gone in the meantime counts as one without children.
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
  // The size test covers the absent property, whose empty array must not be read as a long.
  return owner.size() >= int(sizeof(long)) ? *reinterpret_cast<const long*>(owner.constData()) : 0;
}

// A message of 32-bit values about `window`, as window managers read them.
XEvent clientMessage(Display* display, ::Window window, const char* type, long first, long second) {
  // Zeroed first, so the three data values not set here go out as 0.
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = first;
  event.xclient.data.l[1] = second;
  return event;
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
  // The attributes give a position relative to the parent, which for a framed window is its frame.
  // Translating the window's own corner (0, 0) to the root gives the place on the screen.
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return QRect(x, y, attributes.width, attributes.height);
}

// The first window of `pid` at or below `window`, a few levels down.
::Window ownWindowIn(Display* display, ::Window window, long pid, int depth) {
  // The window itself is tested before its children, so the outermost match on a branch wins. With
  // depth 3 the search covers the window and three levels below it.
  if (pidOf(display, window) == pid) return window;
  if (depth == 0) return 0;
  for (::Window child : childrenOf(display, window))
    if (const ::Window found = ownWindowIn(display, child, pid, depth - 1)) return found;
  return 0;
}

}  // namespace

// Pairs each visible top-level frame with the window of the process inside it, bottom first.
// Process 0 is turned away because pidOf() gives 0 for windows that name no process, which would
// all match.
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
    // When both are the same, the process's window lies right under the root and has no frame
    // around it.
    if (!client || client == frame) continue;
    Framed window{client, titleOf(x.display, client), onScreen(x.display, frame), onScreen(x.display, client), {}, {}};
    XSizeHints hints{};
    long supplied = 0;
    if (XGetWMNormalHints(x.display, client, &hints, &supplied)) {
      // The hint fields mean something only when their flag is set; otherwise the size stays as
      // initialised above.
      if (hints.flags & PMinSize) window.minimum = QSize(hints.min_width, hints.min_height);
      if (hints.flags & PMaxSize) window.maximum = QSize(hints.max_width, hints.max_height);
    }
    found.push_back(window);
  }
  return found;
}

// Looks only right under the root: a window that a window manager has put inside a frame is found
// by framedOf() instead.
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

// Asks the window to close, as a click on its close button does, and leaves the decision to its
// program. True means that the message was sent, not that the window has gone.
bool XWindows::close(unsigned long id) {
  Connection x;
  if (!x.display) return false;
  XEvent event = clientMessage(x.display, id, "WM_PROTOCOLS",
                               long(XInternAtom(x.display, "WM_DELETE_WINDOW", False)), CurrentTime);
  // With an empty event mask the server delivers the event to the client that created the window.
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
    // A window may list several types in order of preference; a menu type anywhere in the list is
    // enough.
    bool menu = false;
    for (qsizetype t = 0; t < types.size() / qsizetype(sizeof(long)); ++t)
      for (Atom kind : menus) menu = menu || Atom(list[t]) == kind;
    // Qt marks its popup menus as normal windows: one that bypasses the
    // window manager and is larger than a tooltip's line is taken as one.
    const bool popup = types.isEmpty() || Atom(list[0]) == normal;
    // An untyped or normal window of 180 by 90 passes, while one of 200 by 24 is left out for its
    // height.
    if (!menu && !(popup && attributes.width >= 60 && attributes.height >= 60)) continue;
    // These windows lie right under the root, so their attributes already hold screen coordinates.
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
  // XGetImage fails when the area reaches beyond the screen, and the caller then gets a null
  // image.
  if (!shot) return {};
  QImage image(area.size(), QImage::Format_RGB32);
  // The pixel value is taken as red, green and blue bytes as it stands, and the top byte is filled
  // to make it opaque: 0x336699 becomes 0xff336699.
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
  // Waits until the server has handled the request. A refusal, as for a window that is not
  // viewable, goes to the ignoring handler, so true does not prove that the focus moved.
  XSync(x.display, False);
  return true;
}

namespace {

// An absent property gives an empty list, and property()'s limit caps it at 1024 windows.
std::vector<::Window> windowList(Display* display, ::Window window, const char* name) {
  const QByteArray list = property(display, window, XInternAtom(display, name, False), XA_WINDOW);
  const auto* ids = reinterpret_cast<const long*>(list.constData());
  return std::vector<::Window>(ids, ids + list.size() / qsizetype(sizeof(long)));
}

}  // namespace

// Lists the windows the window manager looks after, bottom first. Here process 0 means no filter,
// unlike in ofProcess() and framedOf().
std::vector<XWindows::Managed> XWindows::managed(long pid) {
  std::vector<Managed> found;
  Connection x;
  if (!x.display) return found;
  const Atom nameAtom = XInternAtom(x.display, "_NET_WM_NAME", False);
  const Atom utf8 = XInternAtom(x.display, "UTF8_STRING", False);
  const Atom state = XInternAtom(x.display, "WM_STATE", False);
  // Window managers keep _NET_CLIENT_LIST; not all of them the stacking
  // one, so the order is that of the frames under the root.
  const std::vector<::Window> frames = topLevel(x.display);
  std::vector<std::pair<std::size_t, ::Window>> stacked;
  for (::Window window : windowList(x.display, DefaultRootWindow(x.display), "_NET_CLIENT_LIST")) {
    ::Window top = window, root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    // Climbs from the client to its ancestor right under the root, the one that appears in frames.
    // If client C sits in frame F, the first round moves top to F and the second stops there.
    while (XQueryTree(x.display, top, &root, &parent, &children, &count)) {
      if (children) XFree(children);
      if (parent == root || parent == 0) break;
      top = parent;
    }
    const auto at = std::find(frames.begin(), frames.end(), top);
    // A window whose ancestor is not in the list, perhaps because it came or went in between, gets
    // the place frames.size() and sorts above the rest.
    stacked.emplace_back(std::size_t(at - frames.begin()), window);
  }
  std::sort(stacked.begin(), stacked.end());
  for (const auto& [place, window] : stacked) {
    if (pid != 0 && pidOf(x.display, window) != pid) continue;
    const QByteArray wmState = property(x.display, window, state, state);
    // The first value of WM_STATE is the state itself; a window without the property counts as not
    // minimised.
    const bool iconic = wmState.size() >= qsizetype(sizeof(long)) &&
                        *reinterpret_cast<const long*>(wmState.constData()) == IconicState;
    found.push_back({window, QString::fromUtf8(property(x.display, window, nameAtom, utf8)), iconic});
  }
  return found;
}

unsigned long XWindows::active() {
  Connection x;
  if (!x.display) return 0;
  const std::vector<::Window> list = windowList(x.display, DefaultRootWindow(x.display), "_NET_ACTIVE_WINDOW");
  return list.empty() ? 0 : list.front();
}

// The request goes to the window manager, which carries it out in its own time, so a caller has to
// wait for managed() to show the change.
bool XWindows::minimise(unsigned long id) {
  Connection x;
  if (!x.display) return false;
  XIconifyWindow(x.display, id, DefaultScreen(x.display));
  XSync(x.display, False);
  return true;
}

// Gets the server's clock from the timestamp of a property change on a throwaway window that is
// never mapped.
unsigned long XWindows::serverTime() {
  Connection x;
  if (!x.display) return 0;
  XSetWindowAttributes attributes{};
  attributes.event_mask = PropertyChangeMask;
  const ::Window window = XCreateWindow(x.display, DefaultRootWindow(x.display), -10, -10, 1, 1, 0, CopyFromParent,
                                        InputOnly, CopyFromParent, CWEventMask, &attributes);
  // Appending zero bytes alters nothing but still raises the event. The event mask was set at
  // creation, so the event cannot be missed and the blocking wait below ends.
  XChangeProperty(x.display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
  XEvent event;
  XWindowEvent(x.display, window, PropertyChangeMask, &event);
  XDestroyWindow(x.display, window);
  return event.xproperty.time;
}

bool XWindows::raise(unsigned long id) {
  // Fetched over a connection of its own before the one here opens. Window managers compare this
  // time with the user's last action and may refuse a request that looks older.
  const unsigned long now = serverTime();
  Connection x;
  if (!x.display) return false;
  // Sent as a pager does, on the user's behalf.
  XEvent event = clientMessage(x.display, id, "_NET_ACTIVE_WINDOW", 2, long(now));
  // The event names the window to raise but is sent to the root, with the masks under which a
  // window manager listens there.
  const bool sent = XSendEvent(x.display, DefaultRootWindow(x.display), False,
                               SubstructureRedirectMask | SubstructureNotifyMask, &event) != 0;
  XSync(x.display, False);
  return sent;
}

// Text is gathered per sending window, since the pieces of several senders may arrive mixed.
// Finished messages stay in whole for the life of the object.
struct XWindows::StartupMessages::State {
  Connection x;
  Atom begin = None, more = None;
  std::map<::Window, QByteArray> partial;
  std::vector<QByteArray> whole;
};

XWindows::StartupMessages::StartupMessages() : state_(new State) {
  if (!state_->x.display) return;
  state_->begin = XInternAtom(state_->x.display, "_NET_STARTUP_INFO_BEGIN", False);
  state_->more = XInternAtom(state_->x.display, "_NET_STARTUP_INFO", False);
  // Startup messages are broadcast to clients that select property changes on the root, so this
  // mask brings them in although they are client messages. The sync puts the selection in force
  // before the constructor returns, so a program started afterwards is heard from its first
  // message.
  XSelectInput(state_->x.display, DefaultRootWindow(state_->x.display), PropertyChangeMask);
  XSync(state_->x.display, False);
}

XWindows::StartupMessages::~StartupMessages() { delete state_; }

// Takes in what has arrived without waiting for more, and returns all messages completed since
// construction, not just the new ones. Callers poll it.
std::vector<QByteArray> XWindows::StartupMessages::read() {
  if (!state_->x.display) return {};
  while (XPending(state_->x.display)) {
    XEvent event;
    XNextEvent(state_->x.display, &event);
    if (event.type != ClientMessage || event.xclient.format != 8) continue;
    const Atom type = event.xclient.message_type;
    if (type != state_->begin && type != state_->more) continue;
    QByteArray& message = state_->partial[event.xclient.window];
    if (type == state_->begin) message.clear();
    // Each event carries 20 bytes, and a zero byte ends the text. A text of 45 characters comes as
    // 20, 20 and 5, with the zero at index 5 of the third piece.
    const QByteArray piece(event.xclient.data.b, 20);
    const qsizetype end = piece.indexOf('\0');
    message += piece.left(end < 0 ? piece.size() : end);
    // The exchange empties the entry, so the same window can send another message.
    if (end >= 0) state_->whole.push_back(std::exchange(message, QByteArray()));
  }
  return state_->whole;
}

unsigned long XWindows::focused() {
  Connection x;
  if (!x.display) return 0;
  ::Window window = None;
  int revert = 0;
  XGetInputFocus(x.display, &window, &revert);
  // PointerRoot means that the focus follows the pointer and is no window's number, so it is
  // reported as 0, just as None is.
  return window == PointerRoot ? 0 : window;
}

// Holds only if the pointer is exactly at the given point and a child of the root lies under it;
// over the bare root, child is None.
bool XWindows::pointerOverWindowAt(QPoint at) {
  Connection x;
  if (!x.display) return false;
  ::Window root = None, child = None;
  int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
  unsigned int mask = 0;
  return XQueryPointer(x.display, DefaultRootWindow(x.display), &root, &child, &rootX, &rootY, &windowX, &windowY,
                       &mask) &&
         QPoint(rootX, rootY) == at && child != None;
}
