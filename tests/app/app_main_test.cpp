/*
 * Checks two plain functions of AppMain: the choice and shortening of the device name, and the
 * test by path of whether the program counts as installed.
 */
#include "app/app_main.h"

#include <gtest/gtest.h>

namespace {

TEST(AppMain, DeviceNameFallsBackAndIsCutByCharacters) {
  struct Case {
    QString login, host, name;
  };
  // Login goes before host, and "Mac" stands in when both are empty. The 25 letters are cut after
  // the 20th, "t".
  const Case cases[] = {
      {"anna", "Annas Rechner", "anna"},
      {"", "Annas Rechner", "Annas Rechner"},
      {"", "", "Mac"},
      {"abcdefghijklmnopqrstuvwxy", "", "abcdefghijklmnopqrst"},
      // 21 characters that take more than one code unit each: flags and an accented letter.
      {QString("🇩🇪").repeated(19) + QString::fromUtf8("e\u0301") + "x", "",
       QString("🇩🇪").repeated(19) + QString::fromUtf8("e\u0301")},
      {QString::fromUtf8("Jürgen"), "", QString::fromUtf8("Jürgen")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(AppMain::deviceName(c.login, c.host), c.name);
  }
}

TEST(AppMain, OnlyInstalledProgramsStartAtLogin) {
  EXPECT_TRUE(AppMain::installed(QStringLiteral("/usr/bin/zantovel")));
  EXPECT_TRUE(AppMain::installed(QStringLiteral("/opt/zantovel/bin/zantovel")));
  EXPECT_FALSE(AppMain::installed(QStringLiteral("/home/anna/build/zantovel")));
  // Shares its first letters with /usr but is not inside that folder.
  EXPECT_FALSE(AppMain::installed(QStringLiteral("/usrlocal/zantovel")));
  // The folder counts only at the start of the path.
  EXPECT_FALSE(AppMain::installed(QStringLiteral("/tmp/usr/zantovel")));
}

}  // namespace
