#pragma once

#include <QImage>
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

// Whether a client owns the selection `name` (an XEmbed tray owns
// "_NET_SYSTEM_TRAY_S0").
bool selectionOwned(const char* name);

}  // namespace XWindows
