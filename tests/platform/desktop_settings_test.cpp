#include "platform/desktop/settings.h"
#include "tests/support/spin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The program the running desktop calls its own comes first; every other
// known one follows in the fixed order.
TEST(DesktopSettings, TheRunningDesktopsPageComesFirst) {
  // The names are split at colons and compared without regard to case, unknown ones are passed
  // over, and a repeated one adds nothing: "MATE:GNOME:MATE" still lists five programs, each once.
  // KDE has two programs of its own, which move to the front together.
  const struct {
    const char* desktops;
    QStringList programs;
  } cases[] = {
      {"", {"gnome-control-center", "systemsettings", "systemsettings5", "xfce4-accessibility-settings", "mate-at-properties"}},
      {"MATE", {"mate-at-properties", "gnome-control-center", "systemsettings", "systemsettings5", "xfce4-accessibility-settings"}},
      {"XFCE", {"xfce4-accessibility-settings", "gnome-control-center", "systemsettings", "systemsettings5", "mate-at-properties"}},
      {"KDE", {"systemsettings", "systemsettings5", "gnome-control-center", "xfce4-accessibility-settings", "mate-at-properties"}},
      {"ubuntu:GNOME", {"gnome-control-center", "systemsettings", "systemsettings5", "xfce4-accessibility-settings", "mate-at-properties"}},
      {"X-Cinnamon", {"gnome-control-center", "systemsettings", "systemsettings5", "xfce4-accessibility-settings", "mate-at-properties"}},
      {"LXQt:MATE", {"mate-at-properties", "gnome-control-center", "systemsettings", "systemsettings5", "xfce4-accessibility-settings"}},
      {"xfce", {"xfce4-accessibility-settings", "gnome-control-center", "systemsettings", "systemsettings5", "mate-at-properties"}},
      {"MATE:GNOME:MATE", {"mate-at-properties", "gnome-control-center", "systemsettings", "systemsettings5", "xfce4-accessibility-settings"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktops);
    QStringList programs;
    for (const DesktopSettings::Page& page : DesktopSettings::accessibilityPages(QString::fromLatin1(c.desktops)))
      programs.append(page.program);
    EXPECT_EQ(programs, c.programs);
  }
}

// With several desktops' settings installed, the one of the running desktop
// is started, with its page's argument; without one of its own, the first
// installed of the list.
TEST(DesktopSettings, OpensTheRunningDesktopsSettingsWhereOthersAreInstalledToo) {
  // The order of installation must not matter, so GNOME's program is listed second in its case.
  // KDE without systemsettings falls to its other own program, systemsettings5, before
  // gnome-control-center is considered.
  const struct {
    const char* desktops;
    QStringList installed;
    const char* started;  // the program's name and its arguments
  } cases[] = {
      {"MATE", {"gnome-control-center", "mate-at-properties"}, "mate-at-properties"},
      {"XFCE", {"gnome-control-center", "systemsettings5", "xfce4-accessibility-settings"}, "xfce4-accessibility-settings"},
      {"KDE", {"gnome-control-center", "systemsettings5"}, "systemsettings5 kcm_access"},
      {"GNOME", {"mate-at-properties", "gnome-control-center"}, "gnome-control-center universal-access"},
      {"MATE", {"gnome-control-center"}, "gnome-control-center universal-access"},
      {"LXQt", {"xfce4-accessibility-settings", "mate-at-properties"}, "xfce4-accessibility-settings"},
  };
  const QByteArray path = qgetenv("PATH");
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.desktops);
    // A new folder for each case, so neither scripts nor the output of an earlier case can be
    // found.
    QTemporaryDir bin;
    const QString started = bin.filePath(QStringLiteral("started"));
    for (const QString& program : c.installed) {
      QFile script(bin.filePath(program));
      ASSERT_TRUE(script.open(QIODevice::WriteOnly));
      // Only the shell's own words: PATH holds nothing else.
      script.write("#!/bin/sh\necho \"${0##*/} $*\" > \"" + started.toUtf8() + "\"\n");
      // Closed before it can be started: this flushes the text, and Linux refuses to execute a
      // file still open for writing.
      script.close();
      ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    qputenv("PATH", bin.path().toUtf8());
    qputenv("XDG_CURRENT_DESKTOP", c.desktops);
    const bool opened = DesktopSettings::openAccessibility();
    // Both variables are put back before the first assertion that could leave the test, so a
    // failure does not carry the narrow PATH into later tests.
    qputenv("PATH", path);
    qputenv("XDG_CURRENT_DESKTOP", desktop);
    ASSERT_TRUE(opened);
    // The line is whole once its newline is there.
    QByteArray line;
    // The shell creates the file before echo fills it, so its existence proves nothing yet; a
    // missing file counts as an empty line.
    ASSERT_TRUE(spinUntil([&] {
      QFile file(started);
      line = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
      return line.endsWith('\n');
    }, 30));
    // Without arguments the script writes "mate-at-properties " with a trailing space, which
    // trimming removes along with the newline.
    EXPECT_EQ(line.trimmed(), QByteArray(c.started));
  }
}

// The desktop variable is left as it is: with an empty folder as PATH, no order of the list can
// find a program.
TEST(DesktopSettings, NothingInstalledIsNoSuccess) {
  QTemporaryDir bin;
  const QByteArray path = qgetenv("PATH");
  qputenv("PATH", bin.path().toUtf8());
  const bool opened = DesktopSettings::openAccessibility();
  qputenv("PATH", path);
  EXPECT_FALSE(opened);
}

}  // namespace
