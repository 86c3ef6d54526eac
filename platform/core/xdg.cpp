/*
 * Answers questions about base directories, desktop and locale from environment variables. Nothing
 * is cached, and each function falls back or returns an empty value when its variable is of no
 * use.
 */
#include "platform/core/xdg.h"

#include "platform/core/files.h"

#include <QDir>

QString Xdg::dataHome() { return Files::appSupport(); }

QString Xdg::configHome() {
  const QString configured = qEnvironmentVariable("XDG_CONFIG_HOME");
  // As with XDG_DATA_HOME, a relative value is to be ignored.
  if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return QDir::cleanPath(configured);
  return QDir::homePath() + QStringLiteral("/.config");
}

QStringList Xdg::dataDirs() {
  QStringList dirs;
  const QString value = qEnvironmentVariable("XDG_DATA_DIRS");
  for (const QString& d : value.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
    // As with XDG_DATA_HOME, relative entries are to be ignored.
    if (QDir::isAbsolutePath(d)) dirs << QDir::cleanPath(d);
  }
  // The defaults also apply when the variable is set but holds relative entries only.
  if (dirs.isEmpty()) dirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
  dirs.removeDuplicates();
  return dirs;
}

bool Xdg::currentDesktopIs(const QString& name, Qt::CaseSensitivity cs) {
  return qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(u':').contains(name, cs);
}

QString Xdg::messagesLocale() {
  QString value;
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    value = qEnvironmentVariable(name);
    // An empty variable counts as unset, so the next name is tried.
    if (!value.isEmpty()) break;
  }
  // lang_COUNTRY.ENCODING@MODIFIER: the encoding plays no part in matching.
  const qsizetype dot = value.indexOf(QLatin1Char('.'));
  if (dot >= 0) {
    // "ca_ES.UTF-8@valencia" becomes "ca_ES@valencia", and "C.UTF-8" becomes "C", which the test
    // below then turns into an empty result.
    const qsizetype at = value.indexOf(QLatin1Char('@'), dot);
    value = value.left(dot) + (at >= 0 ? value.mid(at) : QString());
  }
  if (value == QLatin1String("C") || value == QLatin1String("POSIX")) return {};
  return value;
}
