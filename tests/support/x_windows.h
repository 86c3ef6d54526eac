#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <vector>

// The top-level windows of the X server in DISPLAY as a window manager sees
// them, for tests of the real program: which a process has mapped, the
// close request a title bar's button sends, the open menus, the pixels.
namespace XWindows {

struct Window {
  unsigned long id = 0;
  QString title;
  QSize size;
  bool viewable = false;
  // Popups (menus, tooltips) bypass the window manager.
  bool popup = false;
};

// The top-level windows whose _NET_WM_PID is `pid`.
std::vector<Window> ofProcess(long pid);
// A window of `pid` as a window manager framed it: the frame and the window
// itself on the screen, and the least and largest size it asks for
// (WM_NORMAL_HINTS; empty where it sets none).
struct Framed {
  unsigned long id = 0;
  QString title;
  QRect frame, client;
  QSize minimum, maximum;
};
std::vector<Framed> framedOf(long pid);

// Sends WM_DELETE_WINDOW, as the close button of a title bar does.
bool close(unsigned long id);

// Gives `id` the keyboard focus, as a click on it would with a window manager.
bool focus(unsigned long id);
// The window that has the keyboard focus; 0 when none has or it follows the
// pointer.
unsigned long focused();

// Whether the pointer stands at `at` over a mapped top-level window, which
// a press there then reaches.
bool pointerOverWindowAt(QPoint at);

// The mapped top-level windows that bypass the window manager as an open
// menu does, with the process that made each (0 when unsaid).
struct Menu {
  unsigned long id = 0;
  long pid = 0;
  QRect geometry;
};
std::vector<Menu> openMenus();
// What the screen shows in `area`, as a panel's user sees it.
QImage grab(const QRect& area);

// What a window manager says of the windows it manages.
struct Managed {
  unsigned long id = 0;
  QString title;
  bool iconic = false;  // WM_STATE IconicState: minimised
};
// The windows the window manager manages (_NET_CLIENT_LIST), bottom first, that belong to `pid` (every one for 0).
std::vector<Managed> managed(long pid = 0);
// The window the window manager says is active (_NET_ACTIVE_WINDOW), 0 when none.
unsigned long active();
// Asks the window manager to minimise `id` (WM_CHANGE_STATE), as its title
// bar's button does.
bool minimise(unsigned long id);
// Asks the window manager to bring `id` in front as a task bar or pager
// does for the user (whatever the focus was).
bool raise(unsigned long id);
// The X server's current time.
unsigned long serverTime();

// Whether a client owns the selection `name` (an XEmbed tray owns
// "_NET_SYSTEM_TRAY_S0").
bool selectionOwned(const char* name);

// The startup messages ("new: …", "remove: ID=…") that clients send on the
// display from its construction on, as a launcher's busy feedback hears them.
class StartupMessages final {
public:
  StartupMessages();
  ~StartupMessages();
  StartupMessages(const StartupMessages&) = delete;
  StartupMessages& operator=(const StartupMessages&) = delete;

  // The whole messages that came so far.
  std::vector<QByteArray> read();

private:
  struct State;
  State* state_;
};

}  // namespace XWindows
