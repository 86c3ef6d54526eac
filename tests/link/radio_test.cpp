/*
 * Drives a Radio through start, adapter state changes, sleep and disconnects, with an in-memory
 * Bluetooth world in place of an adapter. A test changes the world or writes frames as a phone,
 * then compares what the world and the status callbacks recorded. Results can arrive late, which
 * is why waits such as waitFor, settle and spinUntil stand between steps and checks. Recorded
 * lists are mostly compared whole, so an extra report fails a test just as a missing one does.
 */
#include "link/ble.h"
#include "tests/link/radio_fixture.h"

#include "platform/core/main_queue.h"

namespace {

using State = MemoryBluetooth::State;

TEST_F(RadioTest, StartReportsTheCodeOnItsCallerAndPublishesTheService) {
  const auto codes = reports.get(&Reports::codes);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[0-9]{6}\\z")).match(codes[0]).hasMatch()) << codes[0].toStdString();
  EXPECT_EQ(reports.get(&Reports::words), (std::vector<QString>{"an", "sichtbar"}));

  const auto services = world->services();
  ASSERT_EQ(services.size(), 1u);
  EXPECT_EQ(services[0].uuid, QUuid(QStringLiteral("6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A1")));
  EXPECT_TRUE(services[0].primary);
  ASSERT_EQ(services[0].characteristics.size(), 2u);
  // The characteristics are checked by position, so swapping their order in the service fails here
  // even if both are unchanged.
  EXPECT_EQ(services[0].characteristics[0].uuid, QUuid(QStringLiteral("6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A2")));
  EXPECT_EQ(services[0].characteristics[0].properties, 0x0C);
  EXPECT_EQ(services[0].characteristics[0].permissions, 0x02);
  EXPECT_EQ(services[0].characteristics[1].uuid, QUuid(QStringLiteral("6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A3")));
  EXPECT_EQ(services[0].characteristics[1].properties, 0x10);
  EXPECT_EQ(services[0].characteristics[1].permissions, 0x01);

  const auto adverts = world->advertisements();
  ASSERT_EQ(adverts.size(), 1u);
  EXPECT_EQ(adverts[0].localName, QStringLiteral("Desk"));
  EXPECT_EQ(adverts[0].serviceUuids, std::vector<QUuid>{Ble::service()});
}

TEST_F(RadioTest, StateChangesAndFailuresBecomeStatusWords) {
  world->setState(State::poweredOff);
  waitFor(QStringLiteral("aus"));
  world->setState(State::unauthorized);
  // The count covers the whole test, so 2 means the second "aus". Without it the wait could end at
  // once on the first.
  waitFor(QStringLiteral("aus"), 2);
  world->setState(State::poweredOn);
  waitFor(QStringLiteral("sichtbar"), 2);
  world->failNextAddService();
  // The adapter is already on. Announcing the same state again still makes the radio publish
  // afresh, so the armed failure is met: "an", then "fehler" in place of "sichtbar".
  world->setState(State::poweredOn);
  waitFor(QStringLiteral("fehler"));
  world->failNextAdvertising();
  world->setState(State::poweredOn);
  waitFor(QStringLiteral("fehler"), 2);
  EXPECT_EQ(reports.get(&Reports::words),
            (std::vector<QString>{"an", "sichtbar", "aus", "aus", "an", "sichtbar", "an", "fehler", "an", "fehler"}));
  // One attempt at start and three at the later poweredOn states make four. The attempt whose
  // adding failed is counted too.
  EXPECT_EQ(world->services().size(), 4u);
}

TEST_F(RadioTest, SubscriptionsAreCountedOncePerPhone) {
  world->subscribe(a);
  world->subscribe(a);
  world->subscribe(b);
  world->unsubscribe(a);
  settle();
  // Each call reports the current total, even when it has not changed: the repeated subscription
  // of a gives a second 1, b makes it 2, and a leaving makes it 1.
  EXPECT_EQ(reports.get(&Reports::clients), (std::vector<int>{1, 1, 2, 1}));
}

TEST_F(RadioTest, WakeRepublishesAndKeepsPairedPhonesPaired) {
  pairPhone(a);
  // Half a message before the sleep is never completed after it.
  const QByteArray typed = QJsonDocument(msg({{"t", "send"}, {"id", "1"}, {"text", "before"}})).toJson(QJsonDocument::Compact);
  // Half the length plus one gives two chunks whether the length is odd or even: 41 bytes split at
  // 21 become 21 and 20.
  const auto halves = Frame::split(typed, typed.size() / 2 + 1, 77);
  ASSERT_EQ(halves.size(), 2u);
  world->write(a, halves[0]);
  settle();
  radio->wake();
  waitFor(QStringLiteral("sichtbar"), 2);
  EXPECT_EQ(world->managers(), 2);
  EXPECT_EQ(world->stops(), 1);
  EXPECT_EQ(world->removals(), 1);
  EXPECT_EQ(world->services().size(), 2u);

  world->subscribe(a);
  // Had the first half outlived the wake, this chunk would complete it and "before" would be typed
  // as well.
  world->write(a, halves[1]);
  say(a, msg({{"t", "send"}, {"id", "2"}, {"text", "after"}}));
  ASSERT_TRUE(spinUntil([&] { return kinds(a).back() == QStringLiteral("sent"); }));
  EXPECT_EQ(desk.typed, std::vector<QString>{"after"});
  EXPECT_EQ(heard(a).back().value("id"), QStringLiteral("2"));
}

TEST_F(RadioTest, UnsubscribingEndsThePairingForThisRun) {
  pairPhone(a);
  world->unsubscribe(a);
  world->subscribe(a);
  // Taken after the new subscription, so the answers from the first pairing are not mistaken for a
  // reply to the send below.
  const auto before = heard(a).size();
  say(a, msg({{"t", "send"}, {"id", "1"}, {"text", "x"}}));
  drainMain();
  EXPECT_TRUE(desk.typed.empty());
  EXPECT_EQ(heard(a).size(), before);
}

TEST_F(RadioTest, APhoneThatDisconnectsIsForgottenWhetherOrNotItSubscribed) {
  // Paired without ever subscribing.
  say(a, msg({{"t", "pair"}, {"code", code()}}));
  ASSERT_EQ(kinds(a), std::vector<QString>{"paired"});
  const QString token = heard(a).back().value("token").toString();
  // Half a message waits when the connection ends.
  const QByteArray hello = QJsonDocument(msg({{"t", "hello"}, {"token", token}})).toJson(QJsonDocument::Compact);
  const auto halves = Frame::split(hello, hello.size() / 2 + 1, 50);
  ASSERT_EQ(halves.size(), 2u);
  world->write(a, halves[0]);
  world->disconnect(a);

  // The next connection from that address is a stranger: no typing, no answer,
  // and the half message is gone with the old connection.
  say(a, msg({{"t", "send"}, {"id", "1"}, {"text", "x"}}));
  // If the first half were still held, this would complete a hello with a valid token, and "ready"
  // would show up in the kinds below.
  world->write(a, halves[1]);
  settle();
  drainMain();
  EXPECT_TRUE(desk.typed.empty());
  EXPECT_EQ(kinds(a), std::vector<QString>{"paired"});
  // The token outlives the connection: presenting it again makes the phone paired without the
  // code, and typing works from then on.
  say(a, msg({{"t", "hello"}, {"token", token}}));
  say(a, msg({{"t", "send"}, {"id", "2"}, {"text", "y"}}));
  ASSERT_TRUE(spinUntil([&] { return kinds(a).back() == QStringLiteral("sent"); }));
  EXPECT_EQ(kinds(a), (std::vector<QString>{"paired", "ready", "sent"}));
  EXPECT_EQ(desk.typed, std::vector<QString>{"y"});

  // A subscriber that disconnects is counted away once.
  world->subscribe(b);
  world->disconnect(b);
  settle();
  // Only b appears here. Phone a never subscribed, so neither its pairing nor its disconnect
  // reported a count.
  EXPECT_EQ(reports.get(&Reports::clients), (std::vector<int>{1, 0}));
}

TEST(RadioWithoutAdapter, ReportsOffAndPublishesNothing) {
  DataHome home;
  MemoryBluetooth world(State::unsupported);
  std::mutex lock;
  std::vector<QString> words;
  auto radio = std::make_shared<Radio>(PairStore(), QStringLiteral("Desk"), world.factory());
  radio->onStatus = [&](const QString& word) {
    std::lock_guard guard(lock);
    words.push_back(word);
  };
  radio->start();
  ASSERT_TRUE(spinUntil([&] {
    std::lock_guard guard(lock);
    return !words.empty();
  }));
  // Lets work already on the radio's queue finish, so a late extra word would be seen. It runs
  // before the lock is taken because onStatus needs the same mutex.
  radio->queue().sync([] {});
  std::lock_guard guard(lock);
  EXPECT_EQ(words, std::vector<QString>{"aus"});
  EXPECT_TRUE(world.services().empty());
  EXPECT_TRUE(world.advertisements().empty());
}

}  // namespace
