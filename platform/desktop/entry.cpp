/*
 * Parses desktop entry text into a table of raw key values and answers lookups from that table.
 * Escapes stay in place until value() or localized() returns a value, while flag() compares the
 * raw text. splitExec() does not touch the table: it undoes the quoting of the string it is given
 * first and strips field codes from the finished arguments afterwards.
 */
#include "platform/desktop/entry.h"

#include <QFile>

namespace {

// Consumes an escape as a pair, so two backslashes followed by "s" give a backslash and an "s",
// not a space. An unknown escape keeps its backslash, and so does a lone one at the end.
QString unescape(const QString& raw) {
  QString out;
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const QChar c = raw[i];
    if (c != QLatin1Char('\\') || i + 1 >= raw.size()) {
      out += c;
      continue;
    }
    const QChar n = raw[++i];
    switch (n.unicode()) {
      case 's': out += QLatin1Char(' '); break;
      case 'n': out += QLatin1Char('\n'); break;
      case 't': out += QLatin1Char('\t'); break;
      case 'r': out += QLatin1Char('\r'); break;
      case '\\': out += QLatin1Char('\\'); break;
      default: out += c; out += n; break;
    }
  }
  return out;
}

// Removes the field codes of one argument. A code standing alone removes
// the argument (none is returned).
std::optional<QString> withoutFieldCodes(const QString& arg) {
  static const QString codes = QStringLiteral("fFuUdDnNickvm");
  // "%U" alone vanishes as an argument, while "--name=%c" becomes "--name=" and stays.
  if (arg.size() == 2 && arg[0] == QLatin1Char('%') && codes.contains(arg[1])) return std::nullopt;
  QString out;
  for (qsizetype i = 0; i < arg.size(); ++i) {
    if (arg[i] != QLatin1Char('%') || i + 1 >= arg.size()) {
      out += arg[i];
      continue;
    }
    const QChar n = arg[++i];
    // "50%%" gives "50%"; a letter that is no field code keeps its percent sign, so "%z" stays as
    // it is.
    if (n == QLatin1Char('%')) out += n;
    else if (!codes.contains(n)) out += QLatin1Char('%') + QString(n);
  }
  return out;
}

}  // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  DesktopEntry entry = parse(file.readAll());
  if (!entry.valid_) return std::nullopt;
  return entry;
}

DesktopEntry DesktopEntry::parse(const QByteArray& text) {
  DesktopEntry entry;
  bool inGroup = false;
  for (const QByteArray& raw : text.split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
    if (line.startsWith(QLatin1Char('['))) {
      inGroup = line == QLatin1String("[Desktop Entry]");
      // Once the group has been seen the entry stays valid; a later group only switches key
      // collection off again.
      entry.valid_ = entry.valid_ || inGroup;
      continue;
    }
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    // Drops keys of other groups, lines without "=" and lines with nothing before it.
    if (!inGroup || eq <= 0) continue;
    const QString key = line.left(eq).trimmed();
    // The first occurrence of a key counts.
    if (!entry.keys_.contains(key)) entry.keys_.insert(key, line.mid(eq + 1).trimmed());
  }
  return entry;
}

// A missing key and an empty value both give an empty string.
QString DesktopEntry::value(const QString& key) const { return unescape(keys_.value(key)); }

// For "de_DE@euro" the suffixes tried are "de_DE@euro", "de_DE", "de@euro" and "de". A key that is
// present wins even when its value is empty.
QString DesktopEntry::localized(const QString& key, const QString& locale) const {
  QStringList tries;
  if (!locale.isEmpty()) {
    const qsizetype at = locale.indexOf(QLatin1Char('@'));
    const QString modifier = at >= 0 ? locale.mid(at) : QString();
    const QString base = at >= 0 ? locale.left(at) : locale;
    const qsizetype us = base.indexOf(QLatin1Char('_'));
    const QString lang = us >= 0 ? base.left(us) : base;
    if (!modifier.isEmpty()) tries << base + modifier;
    tries << base;
    if (!modifier.isEmpty() && us >= 0) tries << lang + modifier;
    if (us >= 0) tries << lang;
  }
  for (const QString& t : tries) {
    const QString k = key + QLatin1Char('[') + t + QLatin1Char(']');
    if (keys_.contains(k)) return unescape(keys_.value(k));
  }
  return value(key);
}

bool DesktopEntry::flag(const QString& key) const { return keys_.value(key) == QLatin1String("true"); }

QStringList DesktopEntry::splitExec(const QString& exec) {
  QStringList args;
  QString current;
  // Kept apart from `current` because a pair of quotes with nothing inside is still an argument,
  // an empty one.
  bool inArg = false;
  bool quoted = false;
  for (qsizetype i = 0; i < exec.size(); ++i) {
    const QChar c = exec[i];
    // Inside quotes a backslash escapes only the double quote, backquote, dollar sign and
    // backslash; before other characters it is kept.
    if (quoted) {
      if (c == QLatin1Char('"')) {
        quoted = false;
      } else if (c == QLatin1Char('\\') && i + 1 < exec.size() &&
                 QStringLiteral("\"`$\\").contains(exec[i + 1])) {
        current += exec[++i];
      } else {
        current += c;
      }
    } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
      if (inArg) args << current;
      current.clear();
      inArg = false;
    } else if (c == QLatin1Char('"')) {
      quoted = true;
      inArg = true;
    } else {
      current += c;
      inArg = true;
    }
  }
  // An unclosed quote discards the arguments already collected too.
  if (quoted) return {};
  if (inArg) args << current;
  QStringList out;
  for (const QString& a : args) {
    if (auto kept = withoutFieldCodes(a)) out << *kept;
  }
  return out;
}
