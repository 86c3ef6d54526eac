#include "tests/app/end_to_end_fixture.h"
#include "tests/fakes/phone_chunks.h"
#include "tests/support/private_display.h"

#include <QLocalServer>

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

// What a phone may leave with the real program, over a newer bluetoothd that
// serves several phones at once.
class ManyPhones : public RunningBluetoothd {
protected:
  void SetUp() override {
    RunningBluetoothd::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(daemon_->start(QVersionNumber(5, 79)));
    ASSERT_TRUE(spinUntil([&] { return advertising(); }, 60));
  }
  void beforeLaunch(QProcessEnvironment& env, const QString&) override {
    // The first phone's button mutes through a sound server that answers
    // nothing until the test lets it go: each press waits its time limit.
    write(home_.path() + QStringLiteral("/data/Zantovel/programs.json"),
          QJsonDocument(QJsonObject{{"phones", QJsonObject{{"p1", QJsonObject{{"enabled", QJsonArray{"macro:mute"}}}}}}})
              .toJson());
    QLocalServer::removeServer(sound_.path() + QStringLiteral("/native"));
    ASSERT_TRUE(silent_.listen(sound_.path() + QStringLiteral("/native")));
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + sound_.path() + QStringLiteral("/native"));
  }
  void TearDown() override {
    RunningBluetoothd::TearDown();
    silent_.close();
  }

  int phoneOf(int mtu) {
    const int p = daemon_->connectPhone(mtu);
    daemon_->subscribe(p);
    return p;
  }
  std::size_t count(int p, const char* kind) {
    std::size_t n = 0;
    for (const QJsonObject& message : daemon_->messages(p)) n += message.value(QLatin1String("t")) == QLatin1String(kind);
    return n;
  }

  QTemporaryDir sound_;
  QLocalServer silent_;
};

// Phone a asks for 80 presses, each held up by the sound server; phone b's
// press goes ahead after a few of them, a's beyond the 64 that may wait
// are answered at once as refused, and every one is answered once.
TEST_F(ManyPhones, APhonesFloodHoldsUpAnotherPhoneByAFewActionsAtMost) {
  const int a = phone(), b = phone();
  daemon_->send(a, hello(kToken), 1);
  QJsonObject second = hello(kToken);
  second.insert(QStringLiteral("phone"), QStringLiteral("p2"));
  daemon_->send(b, second, 1);
  ASSERT_TRUE(received(a, 1));
  ASSERT_TRUE(received(b, 1));
  constexpr int kFlood = 80;
  for (int i = 0; i < kFlood; ++i) {
    QJsonObject press = open(QStringLiteral("a%1").arg(i));
    press.insert(QStringLiteral("button"), QStringLiteral("macro:mute"));
    daemon_->send(a, press, static_cast<std::uint8_t>(2 + i));
  }
  // The presses of a that surely waited rather than were refused, answered so far.
  const auto ran = [&] {
    int n = 0;
    for (const QString& id : answered(a)) n += id.mid(1).toInt() < 30;
    return n;
  };
  const int before = ran();
  daemon_->send(b, open(QStringLiteral("b0")), 2);
  ASSERT_TRUE(spinUntil([&] { return !answered(b).empty(); }, 60));
  // The press of a that runs when b's comes, and a's turn before b's; one
  // more when a's press ends just as b's is sent.
  EXPECT_LE(ran() - before, 3);
  const std::vector<QString> early = answered(a);
  const auto last = std::find(early.begin(), early.end(), QStringLiteral("a79"));
  EXPECT_NE(last, early.end()) << "the press beyond the bound is answered at once";
  EXPECT_EQ(std::find(early.begin(), early.end(), QStringLiteral("a60")), early.end());

  silent_.close();  // the rest fail at once
  ASSERT_TRUE(spinUntil([&] { return answered(a).size() >= std::size_t(kFlood); }, 120));
  std::vector<QString> all = answered(a);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
  EXPECT_EQ(all.size(), std::size_t(kFlood));
}

// Strangers in range each leave a phone's worth of parts: beyond the bound
// over all phones the oldest strangers' part messages go, while a paired
// phone's older one stays.
TEST_F(ManyPhones, PartMessagesOfStrangersGoFirstBeyondTheBoundOverAllPhones) {
  const int paired = phoneOf(517);
  daemon_->send(paired, hello(kToken), 1);
  ASSERT_TRUE(spinUntil([&] { return count(paired, "ready") == 1; }, 30));
  // Two halves: the paired phone's "hello", and a stranger's that would pair it.
  const QByteArray whole = QJsonDocument(hello(kToken)).toJson(QJsonDocument::Compact);
  const std::vector<QByteArray> halves = PhoneChunks::split(whole, 50, int(whole.size() / 2 + 1));
  ASSERT_EQ(halves.size(), 2u);
  const int first = phoneOf(517);
  daemon_->writeEach(paired, halves[0], int(halves[0].size()));
  daemon_->writeEach(first, halves[0], int(halves[0].size()));

  // Five more strangers, each with a little over its own bound of parts that
  // never make a message.
  constexpr int kChunks = 1800, kPayload = 507;
  for (int s = 0; s < 5; ++s) {
    const int stranger = phoneOf(517);
    QByteArray flood;
    for (int n = 0; n < kChunks; ++n) {
      // Many small part messages, so that its own bound keeps nearly all of it.
      const int id = n % 200, index = n / 200, count = 60000;
      const char header[] = {char(id), char(index & 0xff), char(index >> 8), char(count & 0xff), char(count >> 8)};
      flood += QByteArray(header, 5) + QByteArray(kPayload, 'x');
    }
    daemon_->writeEach(stranger, flood, 5 + kPayload);
  }
  daemon_->writeEach(first, halves[1], int(halves[1].size()));
  daemon_->writeEach(paired, halves[1], int(halves[1].size()));
  daemon_->send(first, hello(QString()), 51);
  ASSERT_TRUE(spinUntil([&] { return !daemon_->messages(first).empty() && count(paired, "ready") == 2; }, 60));
  // The stranger's first half was let go: it never paired, it is asked to.
  EXPECT_EQ(daemon_->messages(first).front().value(QLatin1String("t")).toString(), QStringLiteral("needPair"));
  EXPECT_EQ(count(first, "ready"), 0u);
}

// Phone p floods the program with presses, each answered; then a phone asks
// for a text. With a daemon that serves several phones a second phone asks,
// and its answer passes p's backlog, which goes out in p's own pace; with one
// that serves one phone at a time p asks itself. Either way every answer
// reaches its phone once.
class Backlogs : public RunningBluetoothd, public testing::WithParamInterface<QVersionNumber> {
protected:
  void SetUp() override {
    RunningBluetoothd::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(daemon_->start(GetParam()));
    ASSERT_TRUE(spinUntil([&] { return advertising(); }, 60));
  }
  bool several() const { return BluezPeripheral::servesSeveral(GetParam()); }
};

TEST_P(Backlogs, AnotherPhonesAnswerPassesOnePhonesBacklog) {
  const int p = phone();
  daemon_->send(p, hello(kToken), 1);
  ASSERT_TRUE(received(p, 1));
  int asker = p;
  if (several()) {
    asker = phone();
    QJsonObject second = hello(kToken);
    second.insert(QStringLiteral("phone"), QStringLiteral("p2"));
    daemon_->send(asker, second, 1);
    ASSERT_TRUE(received(asker, 1));
  }
  constexpr int kFlood = 3000;
  for (int i = 0; i < kFlood; ++i) daemon_->send(p, open(QStringLiteral("p%1").arg(i)), static_cast<std::uint8_t>(2 + i % 250));
  daemon_->send(asker, {{QStringLiteral("t"), QStringLiteral("send")}, {QStringLiteral("id"), QStringLiteral("q")},
                        {QStringLiteral("text"), QStringLiteral("QTEXT")}}, 3);
  const auto asked = [&] {
    const std::vector<QString> ids = answered(asker);
    return std::find(ids.begin(), ids.end(), QStringLiteral("q")) != ids.end();
  };
  ASSERT_TRUE(spinUntil(asked, 120));
  // p's backlog goes at most 8 notifications per 50 ms: half of it takes
  // seconds, q's answer came long before.
  if (several()) {
    EXPECT_LT(answered(p).size(), std::size_t(kFlood / 2)) << "q's answer waited behind p's backlog";
  }

  const std::size_t all = kFlood + (several() ? 0 : 1);
  ASSERT_TRUE(spinUntil([&] { return answered(p).size() >= all; }, 300));
  std::vector<QString> ids = answered(p);
  std::sort(ids.begin(), ids.end());
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_EQ(ids.size(), all);
  if (several()) {
    EXPECT_EQ(answered(asker), std::vector<QString>{QStringLiteral("q")});
  }
}

INSTANTIATE_TEST_SUITE_P(Generations, Backlogs, testing::Values(QVersionNumber(5, 66), QVersionNumber(5, 79)),
                         [](const auto& info) { return QStringLiteral("bluez_%1_%2").arg(info.param.majorVersion()).arg(info.param.minorVersion()).toStdString(); });

}  // namespace

