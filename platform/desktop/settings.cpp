/*
 * Ranks the known accessibility settings programs for the running desktop and starts the first one
 * that is installed and launches. The table supplies both the candidates and the fallback order.
 */
#include "platform/desktop/settings.h"

#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

struct Known {
  const char* desktop;  // as XDG_CURRENT_DESKTOP names it
  const char* program;
  const char* argument;  // empty: none
};

// Without a match for the running desktop, this order decides.
const Known kPages[] = {
    {"GNOME", "gnome-control-center", "universal-access"},
    {"KDE", "systemsettings", "kcm_access"},  // Plasma 6
    {"KDE", "systemsettings5", "kcm_access"},  // Plasma 5
    {"XFCE", "xfce4-accessibility-settings", ""},
    {"MATE", "mate-at-properties", ""},
};

DesktopSettings::Page pageOf(const Known& known) {
  DesktopSettings::Page page{QString::fromLatin1(known.program), {}};
  // An empty string in the table means no argument; passing it on would hand the program an empty
  // one.
  if (*known.argument) page.arguments.append(QString::fromLatin1(known.argument));
  return page;
}

}  // namespace

std::vector<DesktopSettings::Page> DesktopSettings::accessibilityPages(const QString& currentDesktops) {
  // Holds pointers into the table, so comparing addresses is enough to keep an entry from being
  // listed twice. For "MATE" the order is mate-at-properties, then the GNOME, two KDE and XFCE
  // entries.
  std::vector<const Known*> order;
  for (const QString& desktop : currentDesktops.split(QLatin1Char(':'), Qt::SkipEmptyParts))
    for (const Known& known : kPages)
      if (desktop.compare(QLatin1String(known.desktop), Qt::CaseInsensitive) == 0 &&
          std::find(order.begin(), order.end(), &known) == order.end())
        order.push_back(&known);
  for (const Known& known : kPages)
    if (std::find(order.begin(), order.end(), &known) == order.end()) order.push_back(&known);
  std::vector<Page> pages;
  for (const Known* known : order) pages.push_back(pageOf(*known));
  return pages;
}

bool DesktopSettings::openAccessibility() {
  for (const Page& page : accessibilityPages(qEnvironmentVariable("XDG_CURRENT_DESKTOP"))) {
    const QString path = QStandardPaths::findExecutable(page.program);
    // A program that is found but fails to start lets the next page have its turn.
    if (!path.isEmpty() && QProcess::startDetached(path, page.arguments)) return true;
  }
  return false;
}
