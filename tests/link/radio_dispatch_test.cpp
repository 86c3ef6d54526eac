#include "tests/link/radio_fixture.h"

#include <QTimer>

namespace {

TEST_F(RadioTest, UnpairedPhonesGetAnswersToHelloAndPairOnly) {
  world->subscribe(a);
  const QJsonObject others[] = {
      msg({{"t", "send"}, {"id", "1"}, {"text", "x"}}), msg({{"t", "buttons"}, {"items", QJsonArray{"a"}}}),
      msg({{"t", "track"}, {"dx", 1}}), msg({{"t", "open"}, {"id", "2"}, {"button", "key:1"}}),
      msg({{"t", "media"}}), msg({{"t", "volume"}}), msg({{"t", "nonsense"}}), msg({{"id", "no kind"}}),
  };
  for (const QJsonObject& m : others) say(a, m);
  drainMain();
  settle();
  EXPECT_TRUE(heard(a).empty());
  EXPECT_TRUE(desk.typed.empty());
  EXPECT_TRUE(desk.points.empty());
  EXPECT_TRUE(desk.launches.empty());
  EXPECT_TRUE(desk.media.empty());
  EXPECT_TRUE(desk.volume.empty());
  EXPECT_TRUE(onLink([&] { return model.replaced; }).empty());

  // After pairing the same message is typed.
  pairPhone(a);
  say(a, others[0]);
  ASSERT_TRUE(spinUntil([&] { return kinds(a).back() == QStringLiteral("sent"); }));
  EXPECT_EQ(desk.typed, std::vector<QString>{"x"});
}

TEST_F(RadioTest, SendTypesAndAnswersWithItsId) {
  pairPhone(a);
  desk.typingWorks = true;
  say(a, msg({{"t", "send"}}));
  waitForMessages(a, 2);
  EXPECT_EQ(heard(a)[1], msg({{"t", "sent"}, {"id", ""}, {"ok", true}}));
  EXPECT_EQ(desk.typed, std::vector<QString>{""});
  EXPECT_EQ(offers, 0);

  desk.typingWorks = false;
  say(a, msg({{"t", "send"}, {"id", "m1"}, {"text", "Grüße"}}));
  waitForMessages(a, 3);
  EXPECT_EQ(heard(a)[2], msg({{"t", "sent"}, {"id", "m1"}, {"ok", false}}));
  EXPECT_EQ(desk.typed.back(), QStringLiteral("Grüße"));
  EXPECT_EQ(offers, 1);
}

// Answers repeat the phone's id, so one longer than 256 bytes makes the
// message malformed: nothing runs, nothing is answered.
TEST_F(RadioTest, AnIdLongerThan256BytesMakesTheMessageMalformed) {
  pairPhone(a);
  struct Case {
    const char* name;
    QJsonValue id;
    bool handled;
  };
  const Case cases[] = {{"256 bytes", QString(256, QLatin1Char('i')), true},
                        {"257 bytes", QString(257, QLatin1Char('i')), false},
                        {"128 two-byte characters", QString(128, QChar(0xFC)), true},
                        {"129 two-byte characters", QString(129, QChar(0xFC)), false},
                        {"not a string counts as empty", QJsonArray{QString(300, QLatin1Char('i'))}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto typed = desk.typed.size(), launched = desk.launches.size(), answers = heard(a).size();
    say(a, msg({{"t", "send"}, {"id", c.id}, {"text", "x"}}));
    say(a, msg({{"t", "open"}, {"id", c.id}, {"button", "/x.desktop"}}));
    drainMain();
    settle();
    EXPECT_EQ(desk.typed.size(), typed + (c.handled ? 1 : 0));
    EXPECT_EQ(desk.launches.size(), launched + (c.handled ? 1 : 0));
    const auto got = heard(a);
    ASSERT_EQ(got.size(), answers + (c.handled ? 2 : 0));
    if (c.handled) {
      EXPECT_EQ(got.back().value("id"), c.id.isString() ? c.id : QJsonValue(""));
    }
  }
}

// A paired phone that asks faster than it reads: its oldest pushes give way,
// then its further answers are dropped and counted, and memory stays bounded.
TEST_F(RadioTest, WhatWaitsForOnePhoneIsBounded) {
  const Central slow{QUuid::createUuid(), 23};
  pairPhone(slow);
  pairPhone(b);
  world->acceptOnly(0);
  const int asked = 1000;
  for (int i = 0; i < asked; ++i) {
    world->send(slow, msg({{"t", "send"}, {"id", QString::number(i) + QString(200, QLatin1Char('.'))}}),
                static_cast<std::uint8_t>(i), 100);
    // Never more than may wait for the main thread: every one is typed.
    if (i % 32 == 31) {
      settle();
      drainActions(slow);
    }
  }
  settle();
  drainActions(slow);
  settle();
  const auto [held, dropped] = onLink([&] {
    return std::make_pair(radio->pending().held(slow.identifier), radio->pending().dropped());
  });
  EXPECT_LE(held, ChunkQueue::kPhoneLimit);
  EXPECT_GT(dropped, 0u);
  // The other phone still gets its answer.
  say(b, msg({{"t", "send"}, {"id", "b"}}));
  drainMain();
  settle();
  world->acceptOnly(-1);
  world->ready();
  settle();
  const auto got = heard(slow);
  ASSERT_EQ(got.size(), 1 + asked - dropped);  // "paired" first
  for (std::size_t i = 1; i < got.size(); ++i)
    EXPECT_TRUE(got[i].value("id").toString().startsWith(QString::number(i - 1) + ".")) << i;
  EXPECT_EQ(heard(b).back(), msg({{"t", "sent"}, {"id", "b"}, {"ok", true}}));
}

TEST_F(RadioTest, MessagesSplitOverWritesAreHandledOnceInAnyOrder) {
  pairPhone(a);
  const QByteArray bytes =
      QJsonDocument(msg({{"t", "send"}, {"id", "long"}, {"text", QString(300, 'z')}})).toJson(QJsonDocument::Compact);
  auto chunks = Frame::split(bytes, 40, 200);
  std::reverse(chunks.begin(), chunks.end());
  for (const QByteArray& chunk : chunks) world->write(a, chunk);
  world->write(a, chunks.front());  // a repeat after completion starts a new box
  settle();
  waitForMessages(a, 2);
  drainMain();
  EXPECT_EQ(desk.typed, std::vector<QString>{QString(300, 'z')});
}

TEST_F(RadioTest, TrackReadsNumbersAndNumericStrings) {
  struct Case {
    QJsonValue dx, dy;
    double x, y;
  };
  const Case cases[] = {
      {"4", 2.5, 4, 2.5},        {"-3.5", "1e2", -3.5, 100},  {"left", true, 0, 0},
      {QJsonValue(), QJsonArray{1}, 0, 0}, {" 4", "4 ", 0, 0}, {"nan", "inf", 0, 0},
      {"-inf", "1e999", 0, 0},   {"NaN", "Infinity", 0, 0},
  };
  pairPhone(a);
  for (const Case& c : cases) {
    QJsonObject m = msg({{"t", "track"}, {"act", "drag"}});
    if (!c.dx.isNull()) m.insert("dx", c.dx);
    m.insert("dy", c.dy);
    say(a, m);
  }
  say(a, msg({{"t", "track"}, {"dx", 1}, {"dy", -1}}));
  drainMain();
  ASSERT_EQ(desk.points.size(), std::size(cases) + 1);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(desk.points[i], std::make_tuple(cases[i].x, cases[i].y, QStringLiteral("drag")));
  }
  EXPECT_EQ(desk.points.back(), std::make_tuple(1.0, -1.0, QStringLiteral("move")));
  EXPECT_EQ(kinds(a), std::vector<QString>{"paired"});  // no answers
}

TEST_F(RadioTest, MediaAndVolumeTakeTheirWordsOrTheirDefaults) {
  pairPhone(a);
  say(a, msg({{"t", "media"}}));
  say(a, msg({{"t", "media"}, {"cmd", "next"}}));
  say(a, msg({{"t", "media"}, {"cmd", 3}}));
  say(a, msg({{"t", "volume"}}));
  say(a, msg({{"t", "volume"}, {"op", "up"}}));
  drainMain();
  EXPECT_EQ(desk.media, (std::vector<QString>{"toggle", "next", "toggle"}));
  EXPECT_EQ(desk.volume, (std::vector<QString>{"mute", "up"}));
  EXPECT_EQ(kinds(a), std::vector<QString>{"paired"});  // no answers
}

TEST_F(RadioTest, OpenLaunchesForThePressingPhoneAndOffersAccessForKeysOnly) {
  pairPhone(a, QStringLiteral("phone-a"));
  desk.launchWorks = true;
  say(a, msg({{"t", "open"}, {"id", "o1"}, {"button", "/usr/share/applications/x.desktop"}}));
  waitForMessages(a, 2);
  EXPECT_EQ(heard(a)[1], msg({{"t", "sent"}, {"id", "o1"}, {"ok", true}}));
  EXPECT_EQ(desk.launches.back(),
            std::make_pair(QStringLiteral("/usr/share/applications/x.desktop"), QStringLiteral("phone-a")));

  desk.launchWorks = false;
  say(a, msg({{"t", "open"}, {"id", "o2"}, {"button", "macro:Lock"}}));
  waitForMessages(a, 3);
  EXPECT_EQ(heard(a)[2], msg({{"t", "sent"}, {"id", "o2"}, {"ok", false}}));
  EXPECT_EQ(offers, 0);
  say(a, msg({{"t", "open"}, {"id", "o3"}, {"button", "key:7"}}));
  waitForMessages(a, 4);
  EXPECT_EQ(offers, 1);

  // A phone without a phone id presses for the active phone.
  pairPhone(b);
  say(b, msg({{"t", "open"}, {"button", "key:7"}}));
  waitForMessages(b, 2);
  EXPECT_EQ(desk.launches.back(), (std::make_pair(QStringLiteral("key:7"), QString())));
}

TEST_F(RadioTest, WritesAtAnOffsetAreRefusedAndOthersAcknowledgedFirst) {
  world->subscribe(a);
  const QByteArray hello = QJsonDocument(msg({{"t", "hello"}})).toJson(QJsonDocument::Compact);
  const QByteArray chunk = Frame::split(hello, 100, 9).front();
  world->write(a, chunk, 3);
  world->write(a, std::nullopt);
  world->write(a, chunk);
  settle();
  const auto responses = world->responses();
  ASSERT_EQ(responses.size(), 3u);
  EXPECT_EQ(responses[0].second, Peripheral::Result::invalidOffset);
  EXPECT_EQ(responses[1].second, Peripheral::Result::success);
  EXPECT_EQ(responses[2].second, Peripheral::Result::success);
  EXPECT_EQ(kinds(a), std::vector<QString>{"needPair"});  // the refused write was not read
}

TEST_F(RadioTest, WhatIsNoObjectIsDroppedSilently) {
  world->subscribe(a);
  const QByteArray bodies[] = {"[{\"t\":\"hello\"}]", "\"hello\"", "{\"t\":\"hello\"", "", "{\"t\":7}"};
  std::uint8_t id = 100;
  for (const QByteArray& body : bodies) world->send(a, body, id++);
  settle();
  EXPECT_TRUE(heard(a).empty());
}

TEST_F(RadioTest, ButtonsReplaceTheGridAndDeliverAtOnce) {
  pairPhone(a, QStringLiteral("phone-a"));
  say(a, msg({{"t", "buttons"}, {"items", QJsonArray{"macro:Lock", "key:1"}}, {"phone", "phone-a"}}));
  EXPECT_EQ(onLink([&] { return model.replaced; }), (std::vector<QJsonArray>{QJsonArray{"macro:Lock", "key:1"}}));
  EXPECT_EQ(kinds(a), (std::vector<QString>{"paired", "programs", "widgets"}));
  EXPECT_EQ(heard(a)[1].value("for"), QStringLiteral("phone-a"));
  say(a, msg({{"t", "buttons"}, {"items", "not a list"}}));
  EXPECT_EQ(onLink([&] { return model.replaced; }).back(), QJsonArray());
}

// One phone's chunks never complete another phone's message.
TEST_F(RadioTest, EachPhoneHasItsOwnReassembly) {
  pairPhone(a);
  world->subscribe(b);  // never paired
  const QByteArray mine = QJsonDocument(msg({{"t", "send"}, {"id", "a"}, {"text", "mine-mine"}})).toJson(QJsonDocument::Compact);
  const QByteArray theirs = QJsonDocument(msg({{"t", "send"}, {"id", "b"}, {"text", "evil-evil"}})).toJson(QJsonDocument::Compact);
  ASSERT_EQ(mine.size(), theirs.size());
  const auto ours = Frame::split(mine, 20, 42), spliced = Frame::split(theirs, 20, 42);
  for (std::size_t i = 0; i + 1 < ours.size(); ++i) world->write(a, ours[i]);
  world->write(b, spliced.back());  // would complete a's box under a shared table
  world->write(a, ours.back());
  waitForMessages(a, 2);
  drainMain();
  EXPECT_EQ(desk.typed, std::vector<QString>{"mine-mine"});
  EXPECT_EQ(heard(a)[1].value("id"), QStringLiteral("a"));
  EXPECT_TRUE(heard(b).empty());
}

TEST_F(RadioTest, ALeavingPhoneTakesItsPartlyReceivedMessagesWithIt) {
  pairPhone(a);
  const QByteArray bytes = QJsonDocument(msg({{"t", "send"}, {"id", "x"}, {"text", "half"}})).toJson(QJsonDocument::Compact);
  const auto chunks = Frame::split(bytes, 20, 60);
  world->write(a, chunks[0]);
  world->unsubscribe(a);
  world->subscribe(a);
  pairPhone(a);
  for (std::size_t i = 1; i < chunks.size(); ++i) world->write(a, chunks[i]);
  settle();
  drainMain();
  EXPECT_TRUE(desk.typed.empty());
}

// A phone id is kept in the button model: one longer than 256 bytes makes the
// message malformed, as a long "id" does.
TEST_F(RadioTest, APhoneIdLongerThan256BytesMakesTheMessageMalformed) {
  world->subscribe(a);
  const QString token = pairPhone(a, "short");
  const std::size_t seen = onLink([&] { return model.seen.size(); });
  struct Case {
    const char* kind;
    QJsonObject message;
  };
  const QString longId(257, QLatin1Char('p'));
  const Case cases[] = {{"hello", msg({{"t", "hello"}, {"token", token}, {"phone", longId}})},
                        {"pair", msg({{"t", "pair"}, {"code", code()}, {"phone", longId}})},
                        {"buttons", msg({{"t", "buttons"}, {"items", QJsonArray{"a"}}, {"phone", longId}})}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const std::size_t answers = heard(a).size();
    say(a, c.message, 512);
    EXPECT_EQ(heard(a).size(), answers);
  }
  EXPECT_EQ(onLink([&] { return model.seen.size(); }), seen);
  EXPECT_TRUE(onLink([&] { return model.replaced; }).empty());
  // 256 bytes are a phone id.
  say(a, msg({{"t", "hello"}, {"token", token}, {"phone", QString(256, QLatin1Char('p'))}}), 512);
  EXPECT_EQ(onLink([&] { return model.seen.back().first; }), QString(256, QLatin1Char('p')));
}

// One phone's flood waits in its own line: what it has beyond the line's
// bound is answered at once as refused, and another phone's action goes
// ahead after one of the flood's.
TEST_F(RadioTest, PhonesTakeTurnsAndWhatWaitsForOnePhoneIsBounded) {
  pairPhone(a, "pa");
  pairPhone(b, "pb");
  world->forgetRecords();
  constexpr int kBeyond = 20;
  const int flood = int(DeskTurns::kLineLimit) + kBeyond;
  for (int i = 0; i < flood; ++i)
    say(a, msg({{"t", "open"}, {"id", QStringLiteral("a%1").arg(i)}, {"button", "/a.desktop"}}));
  for (int i = 0; i < 2 * flood; ++i) say(a, msg({{"t", "track"}, {"dx", i}}));
  say(b, msg({{"t", "send"}, {"id", "b"}, {"text", "from b"}}));
  EXPECT_EQ(radio->waiting(a.identifier), DeskTurns::kLineLimit);
  // Nothing ran yet (the main thread has not been served); the ones beyond
  // the bound are answered already.
  EXPECT_TRUE(desk.order.empty());
  const std::vector<QJsonObject> early = heard(a);
  ASSERT_EQ(early.size(), std::size_t(kBeyond));
  for (int i = 0; i < kBeyond; ++i)
    EXPECT_EQ(early[std::size_t(i)], msg({{"t", "sent"}, {"id", QStringLiteral("a%1").arg(DeskTurns::kLineLimit + i)}, {"ok", false}}));

  waitForMessages(b, 1);
  waitForMessages(a, std::size_t(flood));
  drainMain();
  EXPECT_EQ(desk.launches.size(), DeskTurns::kLineLimit);
  EXPECT_TRUE(desk.points.empty());
  // The phones took turns: b's text right after the first of a's.
  ASSERT_EQ(desk.order.size(), DeskTurns::kLineLimit + 1);
  EXPECT_EQ(desk.order[1], QStringLiteral("typed from b"));
  // Every message of the flood is answered once, in the order it waited.
  const std::vector<QJsonObject> all = heard(a);
  ASSERT_EQ(all.size(), std::size_t(flood));
  for (std::size_t i = 0; i < DeskTurns::kLineLimit; ++i)
    EXPECT_EQ(all[std::size_t(kBeyond) + i].value("id"), QStringLiteral("a%1").arg(i));
  EXPECT_EQ(radio->waiting(a.identifier), 0u);
}

// A phone that leaves takes what it asked of this computer and still waits
// with it: nothing is done for a phone that has gone.
TEST_F(RadioTest, ALeavingPhoneTakesItsWaitingActionsWithIt) {
  pairPhone(a);
  for (const char* text : {"one", "two", "three"}) say(a, msg({{"t", "send"}, {"id", text}, {"text", text}}));
  say(a, msg({{"t", "media"}}));
  world->unsubscribe(a);
  settle();
  drainMain();
  drainMain();
  EXPECT_TRUE(desk.typed.empty());
  EXPECT_TRUE(desk.media.empty());
  EXPECT_EQ(radio->waiting(a.identifier), 0u);
}

}  // namespace

namespace {

// Typing pauses serve the main event loop; the next action still waits its turn.
TEST_F(RadioTest, ActionsRunOneAfterAnotherAlsoWhileOnePauses) {
  pairPhone(a);
  std::vector<QString> order;  // main thread
  radio.reset();
  RadioDesk pausing;
  pausing.inject = [&](const QString& text) {
    order.push_back(text + " begins");
    if (text == QLatin1String("first")) {
      // Serve events (a timer here) once the second message's hop is queued too.
      spinUntil([&] { return world->responses().size() >= 2; });
      bool served = false;
      QTimer::singleShot(0, [&] { served = true; });
      spinUntil([&] { return served; });
    }
    order.push_back(text + " ends");
    return true;
  };
  world = std::make_unique<MemoryBluetooth>();
  radio = std::make_shared<Radio>(PairStore(), QStringLiteral("Desk"), world->factory(), model.hooks(), pausing);
  radio->onCodeChange = [this](const QString& code) { add(&Reports::codes, code); };
  radio->start();
  pairPhone(a);
  world->forgetRecords();
  say(a, msg({{"t", "send"}, {"id", "1"}, {"text", "first"}}));
  say(a, msg({{"t", "send"}, {"id", "2"}, {"text", "second"}}));
  ASSERT_TRUE(spinUntil([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<QString>{"first begins", "first ends", "second begins", "second ends"}));
  waitForMessages(a, 2);
  EXPECT_EQ(heard(a)[0].value("id"), QStringLiteral("1"));
  EXPECT_EQ(heard(a)[1].value("id"), QStringLiteral("2"));
}

// Beyond the bound over all phones the part messages of a phone that has
// not paired go first, however old the paired phone's is.
TEST_F(RadioTest, BeyondTheBoundOverAllPhonesAStrangersPartMessagesGoFirst) {
  radio->limitHeld(2048, Reassembly::kLimit);
  pairPhone(a);
  const Central stranger{QUuid::createUuid(), 182};
  world->subscribe(stranger);
  const auto ours = Frame::split(QJsonDocument(msg({{"t", "open"}, {"id", "mine"}, {"button", "x"}})).toJson(QJsonDocument::Compact), 20, 70);
  const auto theirs = Frame::split(QByteArray("{\"t\":\"hello\"}"), 10, 71);
  world->write(a, ours[0]);  // the oldest part message of all
  world->write(stranger, theirs[0]);
  for (int id = 0; id < 20; ++id) {
    const char header[] = {char(id), 0, 0, 2, 0};
    world->write(stranger, QByteArray(header, 5) + QByteArray(200, 'x'));
  }
  for (std::size_t i = 1; i < theirs.size(); ++i) world->write(stranger, theirs[i]);
  for (std::size_t i = 1; i < ours.size(); ++i) world->write(a, ours[i]);
  waitForMessages(a, 2);
  EXPECT_EQ(heard(a).back().value("id"), QStringLiteral("mine"));
  EXPECT_LE(onLink([&] { return radio->reassemblies().bytes(); }), 2048);
  // The stranger's "hello" lost its first part: it is not answered.
  EXPECT_TRUE(heard(stranger).empty());
}

}  // namespace

