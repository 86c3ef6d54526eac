#include "widgets/board_keys.h"

#include "language/tongue.h"

namespace BoardKeys {

QString signInText() { return Tongue::t(QStringLiteral("Bitte im Programm anmelden.")); }

QJsonObject missing(const QString& text) { return QJsonObject{{QStringLiteral("missing"), text}}; }

// Without words the result holds nothing but "missing", so a reader can tell an absent source by
// that text; otherwise the words go in unchanged, including any "missing" entry of their own.
QJsonObject object(const Words& words, const QString& missingText) {
  if (words.empty()) return missing(missingText);
  QJsonObject o;
  for (const auto& [key, value] : words) o.insert(key, value);
  return o;
}

QJsonArray lines(const QStringList& list) { return QJsonArray::fromStringList(list); }

QString unlessEmpty(bool empty, const QString& text) { return empty ? text : QString(); }

}  // namespace BoardKeys
