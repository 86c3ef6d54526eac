/*
 * Checks how the login item's desktop entry is written, read by other programs and kept, and how
 * the host's names are read. One table of awkward program paths feeds the escaping tests: the
 * entry is compared as text, then put before GLib, the install script's own output and the
 * desktop's validator. The tests that register an entry first turn the XDG folder variables to
 * temporary folders and put the old values back at the end, because the environment is shared by
 * the whole process.
 */
#include "platform/core/files.h"
#include "platform/host/names.h"
#include "platform/desktop/login_item.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <optional>
#include <utility>

#include <gtest/gtest.h>

namespace {

// One program path with the Exec and TryExec lines expected for it. Both lines keep their newline,
// which pins the end of the value: a longer path that merely begins the same way does not match.
struct ExecCase {
  QString executable, exec, tryExec;
};
// Exec is escaped twice, TryExec once. In Exec a quoted path gets a backslash before each double
// quote, dollar sign or backslash, and the string escape then doubles every backslash: the single
// one in /opt/back\slash/z becomes two, then four, while TryExec stops at two. A percent sign is
// doubled in Exec only, where it would otherwise begin a field code. Space, tab and newline call
// for quotes; a carriage return is written as \r without them.
const ExecCase kExecCases[] = {
    {"/usr/bin/zantovel", "Exec=/usr/bin/zantovel\n", "TryExec=/usr/bin/zantovel\n"},
    {"/opt/Zan tovel/zantovel", "Exec=\"/opt/Zan tovel/zantovel\"\n", "TryExec=/opt/Zan tovel/zantovel\n"},
    {"/opt/a\"b$c/z", "Exec=\"/opt/a\\\\\"b\\\\$c/z\"\n", "TryExec=/opt/a\"b$c/z\n"},
    {"/opt/back\\slash/z", "Exec=\"/opt/back\\\\\\\\slash/z\"\n", "TryExec=/opt/back\\\\slash/z\n"},
    {"/opt/100%/z", "Exec=/opt/100%%/z\n", "TryExec=/opt/100%/z\n"},
    {"/opt/tab\there/z", "Exec=\"/opt/tab\\there/z\"\n", "TryExec=/opt/tab\\there/z\n"},
    {"/opt/new\nline/z", "Exec=\"/opt/new\\nline/z\"\n", "TryExec=/opt/new\\nline/z\n"},
    {"/opt/cr\rhere/z", "Exec=/opt/cr\\rhere/z\n", "TryExec=/opt/cr\\rhere/z\n"},
};

TEST(LoginItem, ExecAndTryExecAreWrittenByTheDesktopEntryRules) {
  for (const ExecCase& c : kExecCases) {
    SCOPED_TRACE(c.executable.toStdString());
    const QString entry = QString::fromUtf8(LoginItem::entry(c.executable));
    EXPECT_TRUE(entry.contains(c.exec)) << entry.toStdString();
    EXPECT_TRUE(entry.contains(c.tryExec)) << entry.toStdString();
  }
}

// GLib (Debian's own Python, with its bindings) reads the entry as the
// desktops' sessions do: while the program is
// there, the entry loads and its command line starts that very file; once
// the file is gone (the package removed), the entry is skipped.
TEST(LoginItem, DesktopsRunTheProgramOnlyWhileItIsThere) {
  // The script prints its result without a newline, so the output can be compared whole.
  // get_commandline() returns Exec with its percent signs still doubled, hence the replacement by
  // hand; shell_parse_argv then takes off the quotes and gives the words a session would start.
  static const char kRead[] = R"(
import sys
from gi.repository import Gio, GLib
try:
    info = Gio.DesktopAppInfo.new_from_filename(sys.argv[1])
except TypeError:  # the constructor returned no entry
    info = None
if info is None:
    sys.stdout.write("skipped")
else:
    ok, argv = GLib.shell_parse_argv(info.get_commandline().replace("%%", "%"))
    sys.stdout.write(argv[0])
)";
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/zantovel.desktop");
  // The lambda returns a value, so it can use only EXPECT here: an ASSERT returns without one and
  // would not compile. After a failed run the caller still compares whatever was printed.
  const auto read = [&]() {
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kRead), path});
    EXPECT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
  };
  for (const ExecCase& c : kExecCases) {
    // GLib also looks for Exec's first word as it stands, before "%%" is
    // read as "%": it never loads an entry whose program's path holds a "%".
    if (c.executable.contains(QLatin1Char('%'))) continue;
    SCOPED_TRACE(c.executable.toStdString());
    // The table's absolute path is hung below the temporary folder: /opt/Zan tovel/zantovel
    // becomes <dir>/opt/Zan tovel/zantovel. The real /usr and /opt stay untouched, and the awkward
    // characters remain in the path.
    const QString program = dir.path() + c.executable;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(program).path()));
    ASSERT_TRUE(Files::writePlain(program, "#!/bin/sh\n"));
    // TryExec is satisfied only by a file that may be executed, so the execute bit must be set
    // before the entry is first read.
    ASSERT_TRUE(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(Files::writePlain(path, LoginItem::entry(program)));
    EXPECT_EQ(read(), program);
    // Only the program goes; the entry at `path` stays as written, so the skip can come only from
    // the absent file.
    ASSERT_TRUE(QFile::remove(program));
    EXPECT_EQ(read(), QStringLiteral("skipped"));
  }
}

// The menu entry that an install writes (cmake/DesktopEntry.cmake) runs
// the installed program by the same Exec as the login item.
TEST(LoginItem, TheInstalledMenuEntryHasTheSameExec) {
  for (const ExecCase& c : kExecCases) {
    SCOPED_TRACE(c.executable.toStdString());
    QTemporaryDir dir;
    // Only the folder of each case is used, since the program's name is fixed here:
    // /opt/back\slash/z gives the folder /opt/back\slash, and the Exec compared below is that of
    // /opt/back\slash/zantovel.
    const QString bin = QFileInfo(c.executable).path();
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    // CMake takes -D values for a script only when they stand before -P, so the order of these
    // arguments matters. The prefix is the temporary folder, which is where the finished entry is
    // looked for afterwards.
    cmake.start(QStringLiteral(ZANTOVEL_CMAKE),
                {QStringLiteral("-DZANTOVEL_DESKTOP_TEMPLATE=" ZANTOVEL_SOURCE "/resources/app.zantovel.Zantovel.desktop.in"),
                 QStringLiteral("-DZANTOVEL_DESKTOP_WORK=") + dir.path() + QStringLiteral("/work"),
                 QStringLiteral("-DZANTOVEL_BINDIR=") + bin, QStringLiteral("-DZANTOVEL_DATADIR=share"),
                 QStringLiteral("-DCMAKE_INSTALL_PREFIX=") + dir.path(), QStringLiteral("-P"),
                 QStringLiteral(ZANTOVEL_SOURCE "/cmake/DesktopEntry.cmake")});
    ASSERT_TRUE(cmake.waitForFinished(30000));
    ASSERT_EQ(cmake.exitCode(), 0) << cmake.readAll().toStdString();
    const QByteArray entry = LoginItem::entry(bin + QStringLiteral("/zantovel"));
    // The newline in front keeps the search from stopping at TryExec, which also ends in "Exec=".
    // The slice holds both newlines: with `at` at 40 and the next newline at 70, its length is 70
    // - 40 + 1 = 31. The comparison thus covers one whole line.
    const qsizetype at = entry.indexOf("\nExec=");
    const QByteArray exec = entry.mid(at, entry.indexOf('\n', at + 1) - at + 1);
    // An entry that cannot be read counts as empty, which does not contain the line, so the
    // expectation fails instead of the optional being read without a value.
    EXPECT_TRUE(Files::read(dir.path() + QStringLiteral("/share/applications/app.zantovel.Zantovel.desktop"))
                    .value_or(QByteArray())
                    .contains(exec))
        << exec.toStdString();
  }
}

// The desktop's own checker accepts every entry, and each names the icon
// that the program installs.
TEST(LoginItem, TheEntryNamesTheInstalledIconAndPassesTheDesktopsChecker) {
  QTemporaryDir dir;
  const QString path = dir.path() + QStringLiteral("/zantovel.desktop");
  for (const ExecCase& c : kExecCases) {
    SCOPED_TRACE(c.executable.toStdString());
    const QByteArray entry = LoginItem::entry(c.executable);
    EXPECT_TRUE(entry.contains("\nIcon=zantovel\n"));
    ASSERT_TRUE(Files::writePlain(path, entry));
    QProcess check;
    check.setProcessChannelMode(QProcess::MergedChannels);
    check.start(QStringLiteral("desktop-file-validate"), {path});
    ASSERT_TRUE(check.waitForFinished(30000));
    EXPECT_EQ(check.exitCode(), 0);
    // The validator can print warnings or hints and still exit with 0, so its output, with both
    // channels merged, has to be empty as well.
    EXPECT_EQ(check.readAll(), QByteArray());
  }
}

TEST(LoginItem, RegistersOnceInTheAutostartFolder) {
  QTemporaryDir config;
  const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  EXPECT_EQ(LoginItem::entryPath(), config.path() + QStringLiteral("/autostart/zantovel.desktop"));
  EXPECT_FALSE(LoginItem::registered());
  ASSERT_TRUE(LoginItem::registerProgram(QStringLiteral("/usr/bin/zantovel")));
  EXPECT_TRUE(LoginItem::registered());
  EXPECT_EQ(Files::read(LoginItem::entryPath()), LoginItem::entry(QStringLiteral("/usr/bin/zantovel")));
  // A null value means that the variable was not set before, which differs from being set to
  // nothing, so it is removed again.
  if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", saved);
}

// Configuration and data folders of their own while it lives.
struct Folders {
  QTemporaryDir config, data;
  // These initialisers run before the constructor's body, so they still see the values from
  // outside. Setting the variables any earlier would save the temporary paths instead.
  const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME"), savedData = qgetenv("XDG_DATA_HOME");
  Folders() {
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    qputenv("XDG_DATA_HOME", data.path().toUtf8());
  }
  // The body of a destructor runs before the members are destroyed, so the variables point back to
  // their old values before the temporary folders are deleted.
  ~Folders() {
    for (const auto& [name, value] : {std::pair{"XDG_CONFIG_HOME", savedConfig}, std::pair{"XDG_DATA_HOME", savedData}}) {
      if (value.isNull()) qunsetenv(name);
      else qputenv(name, value);
    }
  }
};

// The user's "off" holds: an entry removed or hidden after the first start is
// never written again.
TEST(LoginItem, WritesTheEntryOnlyOnce) {
  struct Case {
    const char* name;
    std::optional<QByteArray> before;  // the entry as the user left it before the second start
  };
  const QByteArray hidden = "[Desktop Entry]\nType=Application\nName=Zantovel\nExec=/usr/bin/zantovel\nHidden=true\n";
  const Case cases[] = {{"removed", std::nullopt}, {"hidden", hidden}};
  const QString program = QStringLiteral("/usr/bin/zantovel");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets fresh folders. With shared ones, the note left by the first case would make
    // the first start of the second return false.
    const Folders folders;

    EXPECT_TRUE(LoginItem::registerOnce(program));
    EXPECT_EQ(Files::read(LoginItem::entryPath()), LoginItem::entry(program));
    // The note lies in the data folder, apart from the entry in the configuration folder, so it
    // outlives whatever the user does to the entry.
    EXPECT_TRUE(QFile::exists(folders.data.path() + QStringLiteral("/Zantovel/autostart-written")));
    if (c.before) ASSERT_TRUE(Files::writePlain(LoginItem::entryPath(), *c.before));
    else ASSERT_TRUE(QFile::remove(LoginItem::entryPath()));
    // Two more starts, because a refusal must not clear the note and let the start after it write
    // again.
    for (int start = 0; start < 2; ++start) EXPECT_FALSE(LoginItem::registerOnce(program));
    // For "removed" the expected value is an empty optional, so the read must find no file; for
    // "hidden" the user's bytes must be unchanged.
    EXPECT_EQ(Files::read(LoginItem::entryPath()), c.before);
  }
}

// An entry that was there before the note existed (an earlier version wrote
// it, or the user made it) is the user's and stays unchanged.
TEST(LoginItem, AnEntryFoundOnTheFirstStartIsLeftAlone) {
  const Folders folders;
  QDir().mkpath(folders.config.path() + QStringLiteral("/autostart"));
  const QByteArray own = "[Desktop Entry]\nType=Application\nName=Zantovel\nExec=/usr/bin/zantovel\nHidden=true\n";
  ASSERT_TRUE(Files::writePlain(LoginItem::entryPath(), own));
  EXPECT_FALSE(LoginItem::registerOnce(QStringLiteral("/usr/bin/zantovel")));
  EXPECT_EQ(Files::read(LoginItem::entryPath()), own);
  // The first call wrote no entry but must still have left its note: with the user's entry gone,
  // the next call would otherwise take this for a first start and write one.
  ASSERT_TRUE(QFile::remove(LoginItem::entryPath()));
  EXPECT_FALSE(LoginItem::registerOnce(QStringLiteral("/usr/bin/zantovel")));
  EXPECT_FALSE(LoginItem::registered());
}

TEST(HostNames, PrettyNameFromMachineInfo) {
  struct Case {
    QByteArray file;
    QString name;
  };
  // The second case has the value in quotes with escaped quotes inside: \"Box\" in the file comes
  // out as "Box", and the outer pair is dropped. A file without the key and an empty file both
  // give an empty name.
  const Case cases[] = {
      {"PRETTY_HOSTNAME=Annas Laptop\n", "Annas Laptop"},
      {"CHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna's \\\"Box\\\"\"\n", "Anna's \"Box\""},
      {"CHASSIS=laptop\n", ""},
      {"", ""},
  };
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.toStdString());
    const QString path = dir.path() + QStringLiteral("/machine-info");
    ASSERT_TRUE(Files::writePlain(path, c.file));
    EXPECT_EQ(HostNames::prettyName(path), c.name);
  }
  // A file that does not exist gives an empty name like one without the key; a null QString and an
  // empty one compare equal, so the two are not told apart here.
  EXPECT_EQ(HostNames::prettyName(dir.path() + QStringLiteral("/missing")), QString());
  EXPECT_FALSE(HostNames::loginName().isEmpty());
}

}  // namespace
