#include "platform/files.h"
#include "platform/host_names.h"
#include "platform/login_item.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(LoginItem, ExecIsQuotedByTheDesktopEntryRules) {
  struct Case {
    QString executable, exec;
  };
  const Case cases[] = {
      {"/usr/bin/zantovel", "Exec=/usr/bin/zantovel\n"},
      {"/opt/Zan tovel/zantovel", "Exec=\"/opt/Zan tovel/zantovel\"\n"},
      {"/opt/a\"b$c/z", "Exec=\"/opt/a\\\\\"b\\\\$c/z\"\n"},
      {"/opt/back\\slash/z", "Exec=\"/opt/back\\\\\\\\slash/z\"\n"},
      {"/opt/100%/z", "Exec=/opt/100%%/z\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executable.toStdString());
    EXPECT_TRUE(QString::fromUtf8(LoginItem::entry(c.executable)).contains(c.exec))
        << LoginItem::entry(c.executable).toStdString();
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
  if (saved.isNull()) qunsetenv("XDG_CONFIG_HOME");
  else qputenv("XDG_CONFIG_HOME", saved);
}

TEST(HostNames, PrettyNameFromMachineInfo) {
  struct Case {
    QByteArray file;
    QString name;
  };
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
  EXPECT_EQ(HostNames::prettyName(dir.path() + QStringLiteral("/missing")), QString());
  EXPECT_FALSE(HostNames::loginName().isEmpty());
}

}  // namespace
