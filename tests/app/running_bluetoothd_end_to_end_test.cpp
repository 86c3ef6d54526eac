#include "tests/app/end_to_end_fixture.h"
#include "tests/support/private_display.h"

namespace {

// The program under test shows its windows on this program's own X server.
PrivateDisplay display;

// The fake bluetoothd as a process of its own, started as a program named
// "bluetoothd" that tells its version: the program reads the generation from
// the daemon that runs, whatever is installed.
class RunningBluetoothd : public BluetoothEndToEnd {
protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the daemon's program must belong to root";
    BluetoothEndToEnd::SetUp();
  }
  void startDaemon(const QString& address) override {
    daemon_ = std::make_unique<FakeBluetoothd>(address);
    ASSERT_TRUE(daemon_->start(QVersionNumber(5, 66)));
  }
  bool advertising() override { return daemon_->advertising(); }

  int phone() { return joined(*daemon_); }
  bool received(int p, std::size_t count) { return heard(*daemon_, p, count); }
  static QJsonObject open(const QString& id) {
    return {{QStringLiteral("t"), QStringLiteral("open")}, {QStringLiteral("id"), id},
            {QStringLiteral("button"), QStringLiteral("macro:none")}};
  }
  // The ids of the "sent" answers a phone received.
  std::vector<QString> answered(int p) {
    std::vector<QString> ids;
    for (const QJsonObject& message : daemon_->messages(p))
      if (message.value(QLatin1String("t")).toString() == QLatin1String("sent"))
        ids.push_back(message.value(QLatin1String("id")).toString());
    return ids;
  }
};

TEST_F(RunningBluetoothd, BeforeFiveSeventySixTheSecondPhoneIsSentAway) {
  const int a = phone();
  daemon_->send(a, hello(kToken), 1);
  ASSERT_TRUE(received(a, 1));
  EXPECT_EQ(daemon_->messages(a)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));

  const int b = phone();
  ASSERT_TRUE(spinUntil([&] { return !daemon_->connected(b); }, 30));
  daemon_->send(a, open(QStringLiteral("a1")), 2);
  ASSERT_TRUE(spinUntil([&] { return answered(a) == std::vector<QString>{QStringLiteral("a1")}; }, 30));
  EXPECT_EQ(daemon_->notifications(b), 0);
}

TEST_F(RunningBluetoothd, ANewerDaemonInItsPlaceServesTwoPairedPhonesEachWithItsOwnAnswers) {
  // bluetoothd restarts after an upgrade: the new one is asked again.
  ASSERT_TRUE(daemon_->start(QVersionNumber(5, 79)));
  ASSERT_TRUE(spinUntil([&] { return advertising(); }, 60));
  const int a = phone();
  const int b = phone();
  daemon_->send(a, hello(kToken), 1);
  daemon_->send(b, hello(kToken), 1);
  ASSERT_TRUE(received(a, 1));
  ASSERT_TRUE(received(b, 1));
  EXPECT_EQ(daemon_->messages(a)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));
  EXPECT_EQ(daemon_->messages(b)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));

  for (int i = 0; i < 3; ++i) {
    daemon_->send(a, open(QStringLiteral("a%1").arg(i)), static_cast<std::uint8_t>(2 + i));
    daemon_->send(b, open(QStringLiteral("b%1").arg(i)), static_cast<std::uint8_t>(2 + i));
  }
  const std::vector<QString> forA = {QStringLiteral("a0"), QStringLiteral("a1"), QStringLiteral("a2")};
  const std::vector<QString> forB = {QStringLiteral("b0"), QStringLiteral("b1"), QStringLiteral("b2")};
  ASSERT_TRUE(spinUntil([&] { return answered(a).size() >= 3 && answered(b).size() >= 3; }, 30));
  EXPECT_EQ(answered(a), forA);
  EXPECT_EQ(answered(b), forB);
  EXPECT_TRUE(daemon_->connected(a));
  EXPECT_TRUE(daemon_->connected(b));
}

}  // namespace
