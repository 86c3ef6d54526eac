#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// A freedesktop desktop entry: the keys of its "Desktop Entry" group.
class DesktopEntry final {
public:
  // Reads a .desktop file; none when it cannot be read or has no
  // "Desktop Entry" group.
  static std::optional<DesktopEntry> read(const QString& path);
  static DesktopEntry parse(const QByteArray& text);

  bool isValid() const { return valid_; }
  // The raw value of a key, escapes (\s \n \t \r \\) resolved.
  QString value(const QString& key) const;
  // The value for the message locale: key[lang_COUNTRY@MODIFIER],
  // key[lang_COUNTRY], key[lang@MODIFIER], key[lang], then key.
  QString localized(const QString& key, const QString& locale) const;
  bool flag(const QString& key) const;  // "true" only

  // The Exec line split into program and arguments by the Desktop Entry
  // quoting rules, every field code removed and "%%" made "%". Empty
  // when the line is empty or its quoting is broken.
  static QStringList splitExec(const QString& exec);

private:
  QHash<QString, QString> keys_;  // escapes still in place
  bool valid_ = false;
};
