#include "tests/platform/bluez_fixture.h"

#include <QJsonDocument>

#include <atomic>

namespace {

class BluezSeveralTest : public BluezTest {};
class BluezOneTest : public BluezTest {};

}  // namespace

TEST_P(BluezSeveralTest, EachPhoneReceivesOnlyWhatIsMeantForIt) {
  makePeripheral();
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone(185);
  const Joined b = subscribedPhone(600);
  EXPECT_NE(a.central.identifier, b.central.identifier);
  EXPECT_EQ(a.central.maximumUpdateValueLength, 182);
  EXPECT_EQ(b.central.maximumUpdateValueLength, 512);

  EXPECT_TRUE(update(chunk("for a", 1), std::vector<QUuid>{a.central.identifier}));
  EXPECT_TRUE(update(chunk("for b", 2), std::vector<QUuid>{b.central.identifier}));
  EXPECT_TRUE(update(chunk("for all", 3)));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == 2 && fake.messages(b.phone).size() == 2; }));
  EXPECT_EQ(fake.messages(a.phone), (std::vector<QJsonObject>{message("for a"), message("for all")}));
  EXPECT_EQ(fake.messages(b.phone), (std::vector<QJsonObject>{message("for b"), message("for all")}));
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
  ASSERT_TRUE(spinUntil([&] { return fake.startNotifyCalls() == 1; }));
  queue.sync([&] { peripheral->admit(a.central.identifier); });
  ASSERT_TRUE(spinUntil([&] { return update(chunk("first", 1), std::vector<QUuid>{a.central.identifier}); }));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == 1; }));

  fake.holdDisconnects(true);
  const int b = fake.connectPhone();
  fake.subscribe(b);
  ASSERT_TRUE(spinUntil([&] { return fake.disconnectRequested(b); }));
  EXPECT_EQ(records().subscribed.size(), 1u);
  // While it is still connected nothing goes out, not even to the phone served.
  EXPECT_FALSE(update(chunk("second", 2), std::vector<QUuid>{a.central.identifier}));
  const int readyBefore = records().ready;
  fake.holdDisconnects(false);
  ASSERT_TRUE(spinUntil([&] { return records().ready > readyBefore && !fake.connected(b); }));

  EXPECT_TRUE(update(chunk("second", 2), std::vector<QUuid>{a.central.identifier}));
  // Meant for someone else: dropped, since it would reach the phone served.
  EXPECT_TRUE(update(chunk("not for a", 3), std::vector<QUuid>{QUuid::createUuid()}));
  EXPECT_TRUE(update(chunk("third", 4), std::vector<QUuid>{a.central.identifier}));
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == 3; }));
  EXPECT_EQ(fake.messages(a.phone), (std::vector<QJsonObject>{message("first"), message("second"), message("third")}));
  EXPECT_EQ(fake.notifications(b), 0);
  EXPECT_EQ(fake.acquireCalls(), 2);
}

TEST_P(BluezOneTest, AStrangerLosesTheSlotAndTheNextPhoneGetsIt) {
  BluezSettings settings;
  settings.strangerSeconds = 0.2;
  makePeripheral(settings);
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone();
  ASSERT_TRUE(spinUntil([&] { return fake.disconnectRequested(a.phone) && !fake.connected(a.phone); }));
  ASSERT_EQ(records().unsubscribed.size(), 1u);
  EXPECT_EQ(records().unsubscribed[0].identifier, a.central.identifier);

  const Joined b = subscribedPhone();
  EXPECT_NE(b.central.identifier, QUuid());
  EXPECT_FALSE(fake.disconnectRequested(b.phone));
}

TEST_P(BluezOneTest, APhoneLetInKeepsTheSlotUntilItLeaves) {
  BluezSettings settings;
  settings.strangerSeconds = 0.2;
  makePeripheral(settings);
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone();
  queue.sync([&] { peripheral->admit(a.central.identifier); });
  // A task queued to run after the stranger's time is up.
  std::atomic<bool> past{false};
  queue.asyncAfter(0.6, [&] { past = true; });
  ASSERT_TRUE(spinUntil([&] { return past.load(); }));
  EXPECT_TRUE(records().unsubscribed.empty());

  fake.hangUp(a.phone);
  ASSERT_TRUE(spinUntil([&] { return records().unsubscribed.size() == 1; }));
  const Joined b = subscribedPhone();
  EXPECT_NE(b.central.identifier, a.central.identifier);
}

TEST_P(BluezOneTest, WritesOfPhonesNotServedAreAnsweredButNotHeard) {
  makePeripheral();
  ASSERT_TRUE(published());
  const int stranger = fake.connectPhone();
  fake.write(stranger, "hello?", 0, true);
  ASSERT_TRUE(spinUntil([&] { return fake.answers(stranger).size() == 1; }));
  EXPECT_EQ(fake.answers(stranger)[0], QString());
  EXPECT_TRUE(records().writes.empty());
}

INSTANTIATE_TEST_SUITE_P(Generations, BluezSeveralTest, testing::Values(QVersionNumber(5, 76), QVersionNumber(5, 79)),
                         [](const auto& info) { return QStringLiteral("bluez_%1_%2").arg(info.param.majorVersion()).arg(info.param.minorVersion()).toStdString(); });
INSTANTIATE_TEST_SUITE_P(Generations, BluezOneTest, testing::Values(QVersionNumber(5, 66), QVersionNumber(5, 75)),
                         [](const auto& info) { return QStringLiteral("bluez_%1_%2").arg(info.param.majorVersion()).arg(info.param.minorVersion()).toStdString(); });
