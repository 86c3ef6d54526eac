/*
 * Copies the fixture tree into a temporary folder, then points the environment and the icon theme
 * at that copy. Both are state of the whole process, so the fixture has to exist before the code
 * under test reads them and before other threads run.
 */
#include "tests/programs/xdg_fixture.h"

#include "platform/images/icon_theme.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

namespace {

void copyTree(const QString& from, const QString& to, const QByteArray& dir) {
  QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString source = it.next();
    const QString target = to + "/" + QDir(from).relativeFilePath(source);
    QDir().mkpath(QFileInfo(target).path());
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) continue;
    QByteArray bytes = in.readAll();
    bytes.replace("@DIR@", dir);
    QFile out(target);
    if (out.open(QIODevice::WriteOnly)) out.write(bytes);
  }
}

// An unset variable was saved as a null array and a set but empty one as an empty array, so each
// returns to its own state.
void restore(const char* name, const QByteArray& value) {
  if (value.isNull()) qunsetenv(name);
  else qputenv(name, value);
}

}  // namespace

XdgFixture::XdgFixture()
    : savedHome_(qgetenv("XDG_DATA_HOME")), savedDirs_(qgetenv("XDG_DATA_DIRS")), savedLocale_(qgetenv("LC_ALL")) {
  copyTree(QStringLiteral(ZANTOVEL_FIXTURES "/../programs/fixtures/xdg"), dir_.path(), dir_.path().toUtf8());
  qputenv("XDG_DATA_HOME", home().toUtf8());
  qputenv("XDG_DATA_DIRS", (dir_.path() + "/sys1:" + dir_.path() + "/sys2").toUtf8());
  // LC_ALL outranks LANG and the other LC_ variables, so the tester's language does not change the
  // results.
  qputenv("LC_ALL", "C");
  IconTheme::setSearchRoots({QStringLiteral(ZANTOVEL_FIXTURES "/icons")});
  IconTheme::setThemeName(QStringLiteral("Fixture"));
}

XdgFixture::~XdgFixture() {
  restore("XDG_DATA_HOME", savedHome_);
  restore("XDG_DATA_DIRS", savedDirs_);
  restore("LC_ALL", savedLocale_);
  IconTheme::setSearchRoots({});
  IconTheme::setThemeName({});
}

bool XdgFixture::addProgram(const QString& file, const QString& name) const {
  QFile entry(app(file));
  // An existing entry of the same name is overwritten.
  return entry.open(QIODevice::WriteOnly) &&
         entry.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=true\n").arg(name).toUtf8()) > 0;
}
