#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Opens the desktop's own settings page for accessibility and input, where
// the desktop has one. False when none could be started.
namespace DesktopSettings {

struct Page {
  QString program;
  QStringList arguments;
};

// The pages to try, in order, under the desktops named by `currentDesktops`
// (XDG_CURRENT_DESKTOP, a colon-separated list): those of the named desktops
// first, in the list's order, then every other known one. With GNOME's
// settings installed beside MATE's, MATE's user gets MATE's.
std::vector<Page> accessibilityPages(const QString& currentDesktops);

// The first page of accessibilityPages() for this session whose program is
// installed and starts.
bool openAccessibility();

}  // namespace DesktopSettings
