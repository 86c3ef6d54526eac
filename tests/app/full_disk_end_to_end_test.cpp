#include "tests/app/end_to_end_fixture.h"
#include "platform/core/files.h"
#include "tests/support/full_disk.h"
#include "tests/support/private_display.h"

#include <QDirIterator>
#include <QFileInfo>

namespace {

// The program under test shows its windows on this program's own X server.
PrivateDisplay display;

// The real program on a home whose disk is full, with every file of an earlier
// run in place: it starts, the paired phone is let in with its token, and
// after the run every file is exactly as it was, none empty, nothing beside.
class FullDiskHome : public BluetoothEndToEnd {
protected:
  void SetUp() override {
    if (!FullDisk::mountable()) GTEST_SKIP() << "needs a mount namespace of its own (root)";
    ASSERT_TRUE(disk_.mounted());
    const QString data = disk_.path() + QStringLiteral("/data");
    QDir().mkpath(data + QStringLiteral("/Zantovel"));
    QDir().mkpath(data + QStringLiteral("/ZantovelBluetooth"));
    QDir().mkpath(disk_.path() + QStringLiteral("/config"));
    files_ = {
        {data + QStringLiteral("/ZantovelBluetooth/tokens.json"),
         "[\"" + QCryptographicHash::hash(kToken.toUtf8(), QCryptographicHash::Sha256).toHex() + "\"]"},
        {data + QStringLiteral("/Zantovel/programs.json"),
         QJsonDocument(QJsonObject{{"phones", QJsonObject{{"p1", QJsonObject{{"name", "Phone"},
                                                                               {"enabled", QJsonArray{"macro:mute"}}}}}},
                                   {"active", "p1"}})
             .toJson()},
        {data + QStringLiteral("/Zantovel/computer.id"), " \n"},
        // Not as the program writes it: every start would write it back.
        {data + QStringLiteral("/Zantovel/widgets.txt"), "clock 0 0 4 2\nstat\n"},
        {data + QStringLiteral("/Zantovel/language.txt"), "de\n"},
        {data + QStringLiteral("/Zantovel/sources.json"), "{\"place\": \"Berlin\"}"},
    };
    for (const auto& [path, bytes] : files_) write(path, bytes);
    before_ = listing();
    BluetoothEndToEnd::SetUp();
  }

  void beforeLaunch(QProcessEnvironment& env, const QString&) override {
    env.insert(QStringLiteral("XDG_DATA_HOME"), disk_.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), disk_.path() + QStringLiteral("/config"));
    ASSERT_TRUE(disk_.fill());
  }

  // Every file on the disk but the filler, with its size, in one line each;
  // the sound server's client library keeps its cookie there too.
  std::string listing() const {
    QStringList found;
    QDirIterator it(disk_.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next().mid(disk_.path().size());
      if (path != QLatin1String("/filler") && !path.startsWith(QLatin1String("/config/pulse/")))
        found << path + QStringLiteral(" %1").arg(QFileInfo(disk_.path() + path).size());
    }
    found.sort();
    return found.join(QLatin1Char('\n')).toStdString();
  }

  FullDisk disk_;
  std::vector<std::pair<QString, QByteArray>> files_;
  std::string before_;
};

TEST_F(FullDiskHome, StartsLetsThePairedPhoneInAndLosesNothing) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const int p = phone();
    fake_->send(p, hello(kToken), 1);
    ASSERT_TRUE(received(p, 1));
    EXPECT_EQ(fake_->messages(p)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));
    // What would be written: the phone's buttons and a new phone's name.
    fake_->send(p, {{QStringLiteral("t"), QStringLiteral("buttons")}, {QStringLiteral("items"), QJsonArray()},
                    {QStringLiteral("phone"), QStringLiteral("p2")}, {QStringLiteral("name"), QStringLiteral("Neu")}},
                2);
    ASSERT_TRUE(spinUntil([&] {
      for (const QString& kind : kinds(fake_->messages(p)))
        if (kind == QLatin1String("widgets")) return true;
      return false;
    }, 30));
    app_.kill();
    ASSERT_TRUE(app_.waitForFinished(10000));
    for (const auto& [path, bytes] : files_) EXPECT_EQ(Files::read(path), bytes) << path.toStdString();
    EXPECT_EQ(listing(), before_);
    if (run == 0) {
      ASSERT_TRUE(spinUntil([&] { return !fake_->applicationRegistered() && !fake_->advertising(); }, 30));
      launch();
    }
  }
}

}  // namespace
