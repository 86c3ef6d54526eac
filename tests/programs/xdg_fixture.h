#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A private copy of the fixture XDG tree: XDG_DATA_HOME is its "home",
// XDG_DATA_DIRS its "sys1" and "sys2", every "@DIR@" in the desktop entries
// the copy's own folder. The icon theme searches the fixture icons, theme
// "Fixture". The environment comes back when it ends.
class XdgFixture final {
public:
  XdgFixture();
  ~XdgFixture();
  XdgFixture(const XdgFixture&) = delete;
  XdgFixture& operator=(const XdgFixture&) = delete;

  QString root() const { return dir_.path(); }
  QString home() const { return dir_.path() + QStringLiteral("/home"); }
  QString app(const QString& relative) const { return home() + QStringLiteral("/applications/") + relative; }
  // Installs a plain program named `name` as the entry `file` in the home;
  // false when it cannot be written.
  bool addProgram(const QString& file, const QString& name) const;

private:
  QTemporaryDir dir_;
  QByteArray savedHome_, savedDirs_, savedLocale_;
};
