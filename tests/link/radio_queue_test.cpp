#include "tests/link/radio_fixture.h"

namespace {

using State = MemoryBluetooth::State;

QString wrong(const QString& code) { return code == QStringLiteral("000000") ? "000001" : "000000"; }

int idOf(const MemoryBluetooth::Notification& n) { return static_cast<std::uint8_t>(n.value[0]); }

// Only paired phones set the size: a stranger that subscribes with a small
// update length slows nobody down.
TEST_F(RadioTest, PayloadSizeFollowsTheSmallestPairedPhone) {
  struct Case {
    const char* name;
    std::vector<std::pair<int, bool>> phones;  // update length, paired; the first one is paired
    int payload;
  };
  const Case cases[] = {{"one phone", {{182, true}}, 177},
                        {"a small stranger", {{182, true}, {23, false}}, 177},
                        {"two paired phones", {{182, true}, {23, true}}, 18},
                        {"the smallest chunk", {{20, true}}, 15},
                        {"below the smallest", {{19, true}}, 15},
                        {"large phones", {{512, true}, {300, true}}, 295}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    make();
    std::vector<Central> phones;
    for (const auto& [length, paired] : c.phones) {
      phones.push_back({QUuid::createUuid(), length});
      if (paired)
        pairPhone(phones.back());
      else
        world->subscribe(phones.back());
    }
    onLink([&] { model.widgets = {{"t", "widgets"}, {"x", QString(600, QLatin1Char('w'))}}; });
    const auto before = world->notifications().size();
    radio->broadcastWidgets();
    waitForMessages(phones[0], 2);
    const auto all = world->notifications();
    std::vector<MemoryBluetooth::Notification> answer;
    for (auto n = all.begin() + static_cast<std::ptrdiff_t>(before); n != all.end(); ++n)
      if (n->targets == std::vector<QUuid>{phones[0].identifier}) answer.push_back(*n);
    ASSERT_GT(answer.size(), 1u);
    for (std::size_t i = 0; i + 1 < answer.size(); ++i) EXPECT_EQ(answer[i].value.size(), c.payload + 5);
    EXPECT_LE(answer.back().value.size(), c.payload + 5);
  }
}

// {"id":"pair","ok":false,"t":"sent"} is 35 bytes: one chunk at 177, two at 18.
TEST_F(RadioTest, AStrangersRefusalComesInChunksOfItsOwnSize) {
  struct Case {
    int paired, stranger;
    std::vector<int> sizes;
  };
  const Case cases[] = {{182, 23, {23, 22}}, {23, 182, {40}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stranger);
    make();
    pairPhone({QUuid::createUuid(), c.paired});
    const Central stranger{QUuid::createUuid(), c.stranger};
    world->subscribe(stranger);
    say(stranger, msg({{"t", "pair"}, {"code", "nope"}}));
    std::vector<int> sizes;
    for (const auto& n : world->notifications())
      if (n.targets == std::vector<QUuid>{stranger.identifier}) sizes.push_back(static_cast<int>(n.value.size()));
    EXPECT_EQ(sizes, c.sizes);
  }
}

TEST_F(RadioTest, WithoutPhonesThePayloadIsFifteen) {
  say(a, msg({{"t", "hello"}}));  // a phone that writes without subscribing
  const auto sent = world->notifications();
  ASSERT_EQ(sent.size(), 2u);  // {"t":"needPair"} is 16 bytes
  EXPECT_EQ(sent[0].value.size(), 20);
  EXPECT_EQ(sent[1].value.size(), 6);
}

TEST_F(RadioTest, MessageIdsRunFromOneAndWrapToZero) {
  std::vector<QByteArray> hellos;
  const QByteArray hello = Frame::split("{\"t\":\"hello\"}", 100, 1).front();
  for (int i = 0; i < 257; ++i) world->write(a, hello);
  settle();
  std::vector<int> ids;
  for (const auto& n : world->notifications())
    if (ids.empty() || ids.back() != idOf(n)) ids.push_back(idOf(n));
  ASSERT_EQ(ids.size(), 257u);
  EXPECT_EQ(ids[0], 1);
  EXPECT_EQ(ids[254], 255);
  EXPECT_EQ(ids[255], 0);
  EXPECT_EQ(ids[256], 1);
}

TEST_F(RadioTest, ARefusedChunkIsOfferedFirstWhenThePlatformIsReady) {
  const Central small{QUuid::createUuid(), 20};
  world->subscribe(small);
  settle();
  world->acceptOnly(2);
  say(small, msg({{"t", "pair"}, {"code", code()}}));  // "paired" needs several chunks
  EXPECT_EQ(world->notifications().size(), 2u);
  world->ready();
  settle();
  EXPECT_EQ(world->notifications().size(), 2u);
  world->acceptOnly(-1);
  world->ready();
  settle();
  const auto sent = world->notifications();
  ASSERT_GT(sent.size(), 3u);
  EXPECT_EQ(sent[2].value[1], 2);  // chunk index 2 goes next
  EXPECT_EQ(kinds(small), std::vector<QString>{"paired"});
}

TEST_F(RadioTest, RepliesWaitForTheServiceAndAWakeDiscardsThem) {
  make(State::poweredOff);
  waitFor(QStringLiteral("aus"));
  say(a, msg({{"t", "hello"}}));
  EXPECT_TRUE(world->notifications().empty());
  world->setState(State::poweredOn);
  waitFor(QStringLiteral("sichtbar"));
  world->ready();
  settle();
  EXPECT_EQ(kinds(a), std::vector<QString>{"needPair"});

  world->setState(State::poweredOff);
  waitFor(QStringLiteral("aus"), 2);
  world->acceptOnly(0);
  say(a, msg({{"t", "hello"}}));
  radio->wake();
  waitFor(QStringLiteral("aus"), 3);
  world->acceptOnly(-1);
  world->setState(State::poweredOn);
  waitFor(QStringLiteral("sichtbar"), 2);
  world->ready();
  settle();
  EXPECT_EQ(kinds(a), std::vector<QString>{"needPair"});
}

// While nothing goes out, what waits for a phone grows only up to its bound:
// the oldest periodic pushes give way first.
TEST_F(RadioTest, AFullQueueDropsTheOldestPushesWhole) {
  pairPhone(a);
  onLink([&] {
    model.widgets = {{QStringLiteral("t"), QStringLiteral("board")}, {QStringLiteral("n"), 0},
                     {QStringLiteral("photo"), QString(200 * 1024, QLatin1Char('p'))}};
  });
  world->acceptOnly(0);
  radio->broadcastWidgets();
  say(a, msg({{"t", "pair"}, {"code", "wrong"}}));
  for (int i = 0; i < 4; ++i) radio->broadcastWidgets();
  settle();
  world->acceptOnly(-1);
  world->ready();
  settle();
  std::vector<QString> got;
  for (const QJsonObject& m : heard(a))
    got.push_back(m.value("t").toString() + QString::number(m.value("n").toInt()));
  EXPECT_EQ(got, (std::vector<QString>{"paired0", "sent0", "board3", "board4", "board5"}));
}

// A phone that has not paired waits for its refusal like any phone waits for
// its notifications; while it does, its further refusals are not queued, so
// paired phones are not held up behind a stranger's flood.
TEST_F(RadioTest, AStrangersFloodLeavesAPairedPhoneAnsweredInItsNormalTime) {
  pairPhone(b);
  world->subscribe(a);
  settle();
  world->pace(8);
  const QByteArray hello = Frame::split("{\"t\":\"hello\"}", 100, 1).front();
  const QByteArray pair = Frame::split("{\"t\":\"pair\",\"code\":\"x\"}", 100, 2).front();
  for (int i = 0; i < 2000; ++i) {
    world->write(a, hello);
    world->write(a, pair);
  }
  say(b, msg({{"t", "send"}, {"id", "1"}, {"text", "x"}}));
  int rounds = 0;
  for (; rounds < 5 && (heard(b).empty() || kinds(b).back() != QStringLiteral("sent")); ++rounds) {
    drainMain();
    settle();
    world->ready();
    settle();
  }
  EXPECT_EQ(kinds(b), (std::vector<QString>{"paired", "sent"}));
  EXPECT_LE(rounds, 3);
  // The stranger heard a few refusals, not thousands.
  EXPECT_LT(heard(a).size(), 30u);
}

TEST_F(RadioTest, AStrangerHasOneRefusalQueuedAtATimeButItsPairingAndPairedPhonesLoseNothing) {
  pairPhone(b);
  world->subscribe(a);
  settle();
  world->acceptOnly(0);
  for (int i = 0; i < 5; ++i) say(a, msg({{"t", "hello"}}));
  for (int i = 0; i < 3; ++i) say(a, msg({{"t", "pair"}, {"code", wrong(code())}}));
  say(a, msg({{"t", "pair"}, {"code", code()}}));
  for (int i = 0; i < 3; ++i) say(a, msg({{"t", "pair"}, {"code", wrong(code())}}));  // paired now: all answered
  for (int i = 0; i < 3; ++i) say(b, msg({{"t", "hello"}, {"token", "unknown"}}));
  world->acceptOnly(-1);
  world->ready();
  settle();
  EXPECT_EQ(kinds(a), (std::vector<QString>{"needPair", "paired", "sent", "sent", "sent"}));
  EXPECT_EQ(kinds(b), (std::vector<QString>{"paired", "needPair", "needPair", "needPair"}));
  // Once its refusal has gone out, the next one is queued again.
  const Central c{QUuid::createUuid(), 182};
  say(c, msg({{"t", "hello"}}));
  say(c, msg({{"t", "hello"}}));
  EXPECT_EQ(kinds(c), (std::vector<QString>{"needPair", "needPair"}));
}

// Each push is bounded: one beyond 256 KiB is broken and not sent; other
// messages of the same size are.
TEST_F(RadioTest, APushBeyond256KiBIsNotSent) {
  pairPhone(a);
  struct Case {
    const char* kind;
    qsizetype bytes;
    bool sent;
  };
  const Case cases[] = {{"board", 250 * 1024, true}, {"board", 257 * 1024, false}, {"media", 257 * 1024, false},
                        {"widgets", 257 * 1024, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.kind) + " " + std::to_string(c.bytes));
    const auto before = heard(a).size();
    onLink([&] { model.widgets = {{"t", c.kind}, {"x", QString(c.bytes, QLatin1Char('x'))}}; });
    radio->broadcastWidgets();
    say(a, msg({{"t", "pair"}, {"code", "wrong"}}));  // an answer behind it
    const auto got = heard(a);
    ASSERT_EQ(got.size(), before + (c.sent ? 2 : 1));
    EXPECT_EQ(got.back().value("t"), "sent");
  }
}

// One phone's backlog of answers waits behind its own pace only: another
// phone's answer passes it, and the backlog goes out in the order it was made
// (the flood beyond the phone's line answered at once, then the actions that
// waited, as they ran).
TEST_F(RadioTest, APhonesBacklogHoldsBackOnlyItsOwnAnswersWhichKeepTheirOrder) {
  pairPhone(a, "pa");
  pairPhone(b, "pb");
  world->forgetRecords();
  world->pace(8);
  const int flood = int(DeskTurns::kLineLimit) + 36;
  for (int i = 0; i < flood; ++i)
    say(a, msg({{"t", "open"}, {"id", QStringLiteral("a%1").arg(i)}, {"button", "x"}}));
  say(b, msg({{"t", "send"}, {"id", "q"}, {"text", "QTEXT"}}));
  // No room made for anyone: b's answer comes in b's own pace.
  ASSERT_TRUE(spinUntil([&] { return !heard(b).empty(); }));
  EXPECT_EQ(heard(b).front(), msg({{"t", "sent"}, {"id", "q"}, {"ok", true}}));
  EXPECT_EQ(heard(a).size(), 8u);

  drainActions(a);
  for (int round = 0; round < flood && heard(a).size() < std::size_t(flood); ++round) {
    world->ready();
    settle();
  }
  std::vector<QString> expected, got;
  for (int i = int(DeskTurns::kLineLimit); i < flood; ++i) expected.push_back(QStringLiteral("a%1").arg(i));
  for (int i = 0; i < int(DeskTurns::kLineLimit); ++i) expected.push_back(QStringLiteral("a%1").arg(i));
  for (const QJsonObject& answer : heard(a)) got.push_back(answer.value("id").toString());
  EXPECT_EQ(got, expected);
}

}  // namespace
