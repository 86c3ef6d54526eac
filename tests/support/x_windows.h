#pragma once

#include <QSize>
#include <QString>

#include <vector>

// The top-level windows of the X server in DISPLAY as a window manager sees
// them, for tests of the real program: which a process has mapped, and the
// close request a title bar's button sends.
namespace XWindows {

struct Window {
  unsigned long id = 0;
  QString title;
  QSize size;
  bool viewable = false;
};

// The top-level windows whose _NET_WM_PID is `pid`.
std::vector<Window> ofProcess(long pid);
// Sends WM_DELETE_WINDOW, as the close button of a title bar does.
bool close(unsigned long id);

}  // namespace XWindows
