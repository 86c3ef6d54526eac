#include "platform/desktop/login_item.h"

#include "platform/core/files.h"
#include "platform/core/xdg.h"

#include <QDir>

#include <algorithm>
#include <QFileInfo>

namespace {

// A string value: backslash, newline, tab and carriage return escaped.
QString stringValue(const QString& text) {
  QString value;
  for (QChar c : text) {
    if (c == QLatin1Char('\\')) value += QStringLiteral("\\\\");
    else if (c == QLatin1Char('\n')) value += QStringLiteral("\\n");
    else if (c == QLatin1Char('\t')) value += QStringLiteral("\\t");
    else if (c == QLatin1Char('\r')) value += QStringLiteral("\\r");
    else value += c;
  }
  return value;
}

// An Exec argument: quoted when it holds a reserved character, then escaped
// as a string value; "%" would start a field code.
QString execArgument(const QString& argument) {
  static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
  QString quoted = argument;
  if (std::any_of(argument.begin(), argument.end(), [](QChar c) { return reserved.contains(c); })) {
    quoted.clear();
    for (QChar c : argument) {
      if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
        quoted += QLatin1Char('\\');
      quoted += c;
    }
    quoted = QLatin1Char('"') + quoted + QLatin1Char('"');
  }
  return stringValue(quoted).replace(QLatin1Char('%'), QStringLiteral("%%"));
}

}  // namespace

QString LoginItem::entryPath() {
  return Xdg::configHome() + QStringLiteral("/autostart/zantovel.desktop");
}

bool LoginItem::registered() { return QFileInfo::exists(entryPath()); }

QByteArray LoginItem::entry(const QString& executable) {
  // TryExec names the same program as a plain path (no quoting, no field
  // codes): desktops skip the entry while that file is missing, as after the
  // package is removed.
  return QStringLiteral("[Desktop Entry]\nType=Application\nName=Zantovel\nTryExec=%1\nExec=%2\nIcon=zantovel\n"
                        "Terminal=false\nX-GNOME-Autostart-enabled=true\n")
      .arg(stringValue(executable), execArgument(executable))
      .toUtf8();
}

bool LoginItem::registerProgram(const QString& executable) {
  const QString path = entryPath();
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  return Files::writeAtomic(path, entry(executable));
}

QString LoginItem::notePath() { return Files::mainFile(QStringLiteral("autostart-written")); }

bool LoginItem::registerOnce(const QString& executable) {
  const QString note = notePath();
  if (note.isEmpty() || QFileInfo::exists(note)) return false;
  // An entry already there is the user's (or an earlier run's): it is left alone.
  const bool wrote = !registered() && registerProgram(executable);
  if (wrote || registered()) Files::writeAtomic(note, entryPath().toUtf8() + '\n');
  return wrote;
}
