/*
 * Checks who gets notifications and who keeps the connection, in two groups split by daemon
 * version. From 5.76 on, several phones are served and each can be addressed alone. Below that, a
 * notification reaches every subscribed phone, so the peripheral serves one, disconnects the other
 * and holds back all sending until that one is really gone. The fake's holdDisconnects() stretches
 * this gap so that it can be tested, and a clock set by the test decides when a phone that was not
 * admitted loses its place.
 */
#include "tests/platform/bluez_fixture.h"

#include <QJsonDocument>

#include <atomic>

namespace {

// Adds nothing to its base; a type of its own lets this group run with versions other than those
// of BluezTest.
class BluezSeveralTest : public BluezTest {};

// One phone at a time, under a clock of the test's own.
class BluezOneTest : public BluezTest {
protected:
  // The lambda holds its own reference to the clock, so the settings stay valid however long the
  // peripheral keeps them.
  BluezSettings clocked() {
    BluezSettings settings;
    settings.clock = [seconds = clock] { return seconds->load(); };
    return settings;
  }
  // Atomic, because the tests move it forward while the peripheral may be reading it.
  std::shared_ptr<std::atomic<double>> clock = std::make_shared<std::atomic<double>>(1000);
};

}  // namespace

TEST_P(BluezSeveralTest, EachPhoneReceivesOnlyWhatIsMeantForIt) {
  makePeripheral();
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone(185);
  const Joined b = subscribedPhone(600);
  EXPECT_NE(a.central.identifier, b.central.identifier);
  // The MTU less 3 bytes of header: 185 gives 182, while 600 would give 597 and is capped at 512.
  EXPECT_EQ(a.central.maximumUpdateValueLength, 182);
  EXPECT_EQ(b.central.maximumUpdateValueLength, 512);

  EXPECT_TRUE(update(chunk("for a", 1), std::vector<QUuid>{a.central.identifier}));
  EXPECT_TRUE(update(chunk("for b", 2), std::vector<QUuid>{b.central.identifier}));
  // Without a list of identifiers, the chunk goes to every subscriber.
  EXPECT_TRUE(update(chunk("for all", 3)));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == 2 && fake.messages(b.phone).size() == 2; }));
  EXPECT_EQ(fake.messages(a.phone), (std::vector<QJsonObject>{message("for a"), message("for all")}));
  EXPECT_EQ(fake.messages(b.phone), (std::vector<QJsonObject>{message("for b"), message("for all")}));
  // These versions are served without StartNotify, whereas the tests for older ones wait for
  // exactly that call.
  EXPECT_EQ(fake.startNotifyCalls(), 0);

  // Hanging up ends that phone's subscription alone.
  fake.hangUp(a.phone);
  ASSERT_TRUE(spinUntil([&] { return records().unsubscribed.size() == 1; }));
  EXPECT_EQ(records().unsubscribed[0].identifier, a.central.identifier);
  EXPECT_TRUE(update(chunk("still b", 4), std::vector<QUuid>{b.central.identifier}));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(b.phone).size() == 3; }));
}

TEST_P(BluezOneTest, AFurtherSubscriberIsDisconnectedBeforeAnythingIsSent) {
  makePeripheral();
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone();
  // An older daemon starts notifying a moment after the subscription, and until then updates are
  // refused. That is also why the first one below is retried.
  ASSERT_TRUE(spinUntil([&] { return fake.startNotifyCalls() == 1; }));
  // Runs on the peripheral's queue and returns when done, so the admission is in force before the
  // next step.
  queue.sync([&] { peripheral->admit(a.central.identifier); });
  ASSERT_TRUE(spinUntil([&] { return update(chunk("first", 1), std::vector<QUuid>{a.central.identifier}); }));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == 1; }));

  // Keeps the second phone connected after its disconnection was requested, which holds open the
  // gap in which a notification would reach it too.
  fake.holdDisconnects(true);
  const int b = fake.connectPhone();
  fake.subscribe(b);
  ASSERT_TRUE(spinUntil([&] { return fake.disconnectRequested(b); }));
  // The second phone was turned away without being reported as a subscriber.
  EXPECT_EQ(records().subscribed.size(), 1u);
  // While it is still connected nothing goes out, not even to the phone served.
  EXPECT_FALSE(update(chunk("second", 2), std::vector<QUuid>{a.central.identifier}));
  // Read before the disconnection is let through; read afterwards, it could already include the
  // signal awaited below.
  const int readyBefore = records().ready;
  fake.holdDisconnects(false);
  ASSERT_TRUE(spinUntil([&] { return records().ready > readyBefore && !fake.connected(b); }));

  EXPECT_TRUE(update(chunk("second", 2), std::vector<QUuid>{a.central.identifier}));
  // Meant for someone else: dropped, since it would reach the phone served.
  EXPECT_TRUE(update(chunk("not for a", 3), std::vector<QUuid>{QUuid::createUuid()}));
  EXPECT_TRUE(update(chunk("third", 4), std::vector<QUuid>{a.central.identifier}));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == 3; }));
  // The update for someone else returned true but is absent here: true means that the chunk need
  // not be offered again, not that it was delivered.
  EXPECT_EQ(fake.messages(a.phone), (std::vector<QJsonObject>{message("first"), message("second"), message("third")}));
  EXPECT_EQ(fake.notifications(b), 0);
  EXPECT_EQ(fake.acquireCalls(), 2);
}

// 40 seconds is less than the 60 after which a phone not yet admitted can lose its place, so the
// newcomer is the one sent away.
TEST_P(BluezOneTest, APairingThatTakesLongerThanAMomentSucceeds) {
  makePeripheral(clocked());
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone();
  ASSERT_TRUE(spinUntil([&] { return fake.startNotifyCalls() == 1; }));
  // The person reads the code and types it; meanwhile another phone tries.
  *clock += 40;
  const int b = fake.connectPhone();
  fake.subscribe(b);
  ASSERT_TRUE(spinUntil([&] { return fake.disconnectRequested(b) && !fake.connected(b); }));
  // The holder's write is heard although it has not been admitted yet; pairing depends on this.
  fake.write(a.phone, chunk("pair", 1));
  ASSERT_TRUE(spinUntil([&] { return records().writes.size() == 1; }));
  EXPECT_EQ(records().writes[0].central.identifier, a.central.identifier);
  queue.sync([&] { peripheral->admit(a.central.identifier); });
  ASSERT_TRUE(spinUntil([&] { return update(chunk("paired", 2), std::vector<QUuid>{a.central.identifier}); }));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == 1; }));
  EXPECT_EQ(fake.messages(a.phone)[0], message("paired"));
  EXPECT_FALSE(fake.disconnectRequested(a.phone));
  EXPECT_TRUE(records().unsubscribed.empty());
  EXPECT_EQ(fake.notifications(b), 0);
}

// The time limit is tested on both sides: after 59 seconds a stranger still keeps its place, after
// 60 it makes way. An admitted phone stays even after 600. The limit takes effect when another
// phone subscribes.
TEST_P(BluezOneTest, TheHolderKeepsTheSlotUnlessItIsAStrangerPastItsTime) {
  makePeripheral(clocked());
  ASSERT_TRUE(published());
  const struct {
    const char* name;
    bool letIn;
    double held;
    bool holderStays;
  } cases[] = {
      {"let in", true, 600, true},
      {"stranger, not yet", false, 59, true},
      {"stranger, past its time", false, 60, false},
  };
  for (const auto& c : cases) {
    // The records accumulate over the cases, so counts are compared with their value at the start
    // of each.
    const auto subscribedBefore = records().subscribed.size();
    const Joined holder = subscribedPhone();
    if (c.letIn) queue.sync([&] { peripheral->admit(holder.central.identifier); });
    *clock += c.held;
    const int newcomer = fake.connectPhone();
    fake.subscribe(newcomer);
    const int sent = c.holderStays ? newcomer : holder.phone;
    const int kept = c.holderStays ? holder.phone : newcomer;
    ASSERT_TRUE(spinUntil([&] { return fake.disconnectRequested(sent) && !fake.connected(sent); })) << c.name;
    EXPECT_FALSE(fake.disconnectRequested(kept)) << c.name;
    // One new subscription if only the holder was accepted, two if the newcomer took its place.
    EXPECT_EQ(records().subscribed.size(), subscribedBefore + (c.holderStays ? 1 : 2)) << c.name;
    if (!c.holderStays) {
      EXPECT_EQ(records().unsubscribed.back().identifier, holder.central.identifier);
    }
    // The slot is free again for the next case.
    const auto unsubscribedBefore = records().unsubscribed.size();
    // The count above already includes a holder that made way, so exactly one more report is due,
    // for the phone that kept the slot.
    fake.hangUp(kept);
    ASSERT_TRUE(spinUntil([&] { return records().unsubscribed.size() == unsubscribedBefore + 1; })) << c.name;
  }
}

TEST_P(BluezOneTest, NothingMeantForAHolderThatMadeWayReachesTheNewcomer) {
  makePeripheral(clocked());
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone();
  ASSERT_TRUE(spinUntil([&] { return update(chunk("for a", 1), std::vector<QUuid>{a.central.identifier}); }));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == 1; }));

  *clock += 60;
  // The old holder stays connected although its place is already given away, so for a while two
  // phones listen.
  fake.holdDisconnects(true);
  const int b = fake.connectPhone();
  fake.subscribe(b);
  ASSERT_TRUE(spinUntil([&] { return fake.disconnectRequested(a.phone) && records().subscribed.size() == 2; }));
  const QUuid newcomer = records().subscribed.back().identifier;
  ASSERT_EQ(records().unsubscribed.size(), 1u);
  EXPECT_EQ(records().unsubscribed[0].identifier, a.central.identifier);
  // Both still hear every notification: nothing goes out, for either.
  EXPECT_FALSE(update(chunk("for a again", 2), std::vector<QUuid>{a.central.identifier}));
  // The new holder has to wait as well, since its chunk would also reach the phone that is
  // leaving.
  EXPECT_FALSE(update(chunk("for b", 3), std::vector<QUuid>{newcomer}));
  fake.holdDisconnects(false);
  ASSERT_TRUE(spinUntil([&] { return !fake.connected(a.phone); }));

  // Still queued for the phone that left: dropped, once it is gone.
  ASSERT_TRUE(spinUntil([&] { return update(chunk("for a again", 2), std::vector<QUuid>{a.central.identifier}); }));
  ASSERT_TRUE(spinUntil([&] { return update(chunk("for b", 3), std::vector<QUuid>{newcomer}); }));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(b).size() == 1; }));
  EXPECT_EQ(fake.messages(b), std::vector<QJsonObject>{message("for b")});
  // Counts raw notifications, so even a piece that forms no complete message would show.
  EXPECT_EQ(fake.notifications(b), 1);
  EXPECT_EQ(fake.messages(a.phone), std::vector<QJsonObject>{message("for a")});
}

// The phone writes without having subscribed. It gets an answer, so it is not left waiting, but
// the write is not passed on.
TEST_P(BluezOneTest, WritesOfPhonesNotServedAreAnsweredButNotHeard) {
  makePeripheral();
  ASSERT_TRUE(published());
  const int stranger = fake.connectPhone();
  fake.write(stranger, "hello?", 0, true);
  ASSERT_TRUE(spinUntil([&] { return fake.answers(stranger).size() == 1; }));
  EXPECT_EQ(fake.answers(stranger)[0], QString());
  EXPECT_TRUE(records().writes.empty());
}

// 5.76 is the first version that serves several phones, and 5.75 in the group below is the last
// that does not, so the limit is covered from both sides.
INSTANTIATE_TEST_SUITE_P(Generations, BluezSeveralTest, testing::Values(QVersionNumber(5, 76), QVersionNumber(5, 79)),
                         [](const auto& info) { return QStringLiteral("bluez_%1_%2").arg(info.param.majorVersion()).arg(info.param.minorVersion()).toStdString(); });
INSTANTIATE_TEST_SUITE_P(Generations, BluezOneTest, testing::Values(QVersionNumber(5, 66), QVersionNumber(5, 75)),
                         [](const auto& info) { return QStringLiteral("bluez_%1_%2").arg(info.param.majorVersion()).arg(info.param.minorVersion()).toStdString(); });
