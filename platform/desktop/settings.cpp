#include "platform/desktop/settings.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

bool DesktopSettings::openAccessibility() {
  struct Page {
    const char* program;
    QStringList arguments;
  };
  // GNOME, Plasma 6, Plasma 5, Xfce, MATE.
  const Page pages[] = {
      {"gnome-control-center", {QStringLiteral("universal-access")}},
      {"systemsettings", {QStringLiteral("kcm_access")}},
      {"systemsettings5", {QStringLiteral("kcm_access")}},
      {"xfce4-accessibility-settings", {}},
      {"mate-at-properties", {}},
  };
  for (const Page& page : pages) {
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(page.program));
    if (!path.isEmpty() && QProcess::startDetached(path, page.arguments)) return true;
  }
  return false;
}
