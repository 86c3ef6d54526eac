/*
 * Looks up the user's login name in the password database and the computer's display name in a
 * machine-info file. A failed lookup gives an empty string.
 */
#include "platform/host/names.h"

#include "platform/core/files.h"

#include <QStringList>

#include <pwd.h>
#include <unistd.h>

#include <vector>

QString HostNames::loginName() {
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  // A user without an entry is no error: the call returns 0 and leaves `found` null. The name
  // points into `buffer`, so it is copied before returning.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_name) return {};
  return QString::fromLocal8Bit(found->pw_name);
}

QString HostNames::prettyName(const QString& machineInfo) {
  const auto bytes = Files::read(machineInfo);
  if (!bytes) return {};
  for (const QString& line : QString::fromUtf8(*bytes).split(QLatin1Char('\n'))) {
    if (!line.startsWith(QLatin1String("PRETTY_HOSTNAME="))) continue;
    // 16 is the length of "PRETTY_HOSTNAME=".
    QString value = line.mid(16).trimmed();
    // An environment-style value: quoted, with backslash escapes inside.
    if (value.size() >= 2 && (value.front() == QLatin1Char('"') || value.front() == QLatin1Char('\'')) &&
        value.back() == value.front())
      value = value.mid(1, value.size() - 2);
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
      // Skips the backslash and takes the next character as it is, so a doubled one gives a single
      // backslash.
      if (value[i] == QLatin1Char('\\') && i + 1 < value.size()) ++i;
      plain += value[i];
    }
    return plain;
  }
  return {};
}
