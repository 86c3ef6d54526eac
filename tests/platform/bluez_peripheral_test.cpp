/*
 * Runs the Bluetooth peripheral against a fake bluetoothd and checks both ends: what the daemon
 * was given, through fake, and what the peripheral reported, through records(). The parameterised
 * tests run as 5.66 and as 5.79, so their expectations hold on both sides of 5.76, from which
 * several phones are served. The usual order is makePeripheral(), published(), subscribedPhone(),
 * since a phone can only subscribe to a service that is registered. Results arrive asynchronously,
 * hence the spinUntil before checks that depend on them. The last two tests use no fake and cover
 * how the daemon's program and version are recognised.
 */
#include "tests/platform/bluez_fixture.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <deque>
#include <tuple>

#include <unistd.h>

namespace {

using State = Peripheral::State;

const QString kCharacteristic = QStringLiteral("org.bluez.GattCharacteristic1");

// The object of the registered application that carries this interface and UUID.
QVariantMap objectWith(const DBusManagedObjects& objects, const QString& interface, const QUuid& uuid) {
  // An object without the interface yields an empty property map, which has no UUID to compare and
  // so cannot match. The first match wins.
  for (const auto& interfaces : objects) {
    const QVariantMap properties = interfaces.value(interface);
    if (properties.value(QStringLiteral("UUID")).toString() == uuid.toString(QUuid::WithoutBraces).toLower())
      return properties;
  }
  // Without a match the caller gets an empty map, so its checks on Flags or Primary fail as plain
  // comparisons.
  return {};
}

}  // namespace

TEST_P(BluezTest, PublishesTheServiceAndTheAdvertisement) {
  makePeripheral();
  // An ASSERT, because everything below reads what registration left behind and would only add
  // misleading failures.
  ASSERT_TRUE(published());
  const auto r = records();
  EXPECT_EQ(r.states.front(), State::poweredOn);
  EXPECT_EQ(r.added, 1);
  EXPECT_EQ(r.addFailures, 0);

  const DBusManagedObjects objects = fake.application();
  const QVariantMap service = objectWith(objects, QStringLiteral("org.bluez.GattService1"), BluezRecorder::kService);
  EXPECT_TRUE(service.value(QStringLiteral("Primary")).toBool());
  const QVariantMap write = objectWith(objects, kCharacteristic, BluezRecorder::kWrite);
  // The lists are compared in order, so swapping the two flags in the peripheral fails here too.
  EXPECT_EQ(write.value(QStringLiteral("Flags")).toStringList(),
            (QStringList{QStringLiteral("write"), QStringLiteral("write-without-response")}));
  const QVariantMap notify = objectWith(objects, kCharacteristic, BluezRecorder::kNotify);
  EXPECT_EQ(notify.value(QStringLiteral("Flags")).toStringList(), QStringList{QStringLiteral("notify")});
  // Only the presence of the property matters here; its value is left open.
  EXPECT_TRUE(notify.contains(QStringLiteral("NotifyAcquired")));

  const QVariantMap ad = fake.advertisement();
  EXPECT_EQ(ad.value(QStringLiteral("Type")).toString(), QStringLiteral("peripheral"));
  EXPECT_EQ(ad.value(QStringLiteral("LocalName")).toString(), QStringLiteral("Zantovel Test"));
  EXPECT_EQ(ad.value(QStringLiteral("ServiceUUIDs")).toStringList(),
            QStringList{BluezRecorder::kService.toString(QUuid::WithoutBraces).toLower()});
}

// The update length is the MTU less the 3 bytes of an ATT notification's header, capped at 512: an
// MTU of 600 gives 597 and so 512, one of 103 gives 100.
TEST_P(BluezTest, WritesCarryOffsetAndTheCurrentUpdateLength) {
  makePeripheral();
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone(600);
  EXPECT_EQ(a.central.maximumUpdateValueLength, 512);

  // The MTU changes after the subscription, so the length of 512 handed out there is stale. The
  // writes have to carry a length worked out anew.
  fake.setMtu(a.phone, 103);
  fake.write(a.phone, "abc", 0, true);
  fake.write(a.phone, "later", 3, true);
  fake.write(a.phone, "quiet");
  // Three writes but two answers, because the last one does not ask for one. Both counts are
  // awaited, as writes are recorded by the peripheral and answers by the fake, with no fixed order
  // between them.
  ASSERT_TRUE(spinUntil([&] { return records().writes.size() == 3 && fake.answers(a.phone).size() == 2; }));
  const auto writes = records().writes;
  EXPECT_EQ(writes[0].value, QByteArray("abc"));
  EXPECT_EQ(writes[0].offset, 0);
  EXPECT_EQ(writes[0].central.identifier, a.central.identifier);
  EXPECT_EQ(writes[0].central.maximumUpdateValueLength, 100);
  EXPECT_EQ(writes[1].offset, 3);
  EXPECT_EQ(writes[2].value, QByteArray("quiet"));
  // The write at offset 3 is reported with its offset and still answered with InvalidOffset, so
  // reaching the recorder does not mean a write was accepted.
  EXPECT_EQ(fake.answers(a.phone), (std::vector<QString>{QString(), QStringLiteral("org.bluez.Error.InvalidOffset")}));
}

// Whether or not a phone subscribed, the link learns when it is gone, so
// that nothing of it is left for the next phone at that address.
TEST_P(BluezTest, EveryPhoneThatLeavesIsReportedSubscribedOrNot) {
  makePeripheral();
  ASSERT_TRUE(published());
  const Joined served = subscribedPhone();
  const int writer = fake.connectPhone();
  // This phone neither writes nor subscribes, so the peripheral has no reason to know it.
  const int quiet = fake.connectPhone();
  // Before 5.76 a phone not served is answered and not heard, yet known.
  fake.write(writer, "x", 0, true);
  // The answer proves that the peripheral has handled the write. Hanging up sooner could overtake
  // it, and then there would be no known phone to report.
  ASSERT_TRUE(spinUntil([&] { return fake.answers(writer).size() == 1; }));
  // A version 5 UUID is a hash of namespace and name, so the same device path gives the same
  // identifier each time. The expected value can thus be computed for a phone that no subscription
  // record names, and it still holds after the reconnection.
  const QUuid writerId = QUuid::createUuidV5(QUuid(QStringLiteral("{3b0e7c52-8f1d-4a36-9e25-6d4f1a7c9b03}")),
                                             fake.devicePath(writer));

  fake.hangUp(writer);
  ASSERT_TRUE(spinUntil([&] { return records().disconnected.size() == 1; }));
  EXPECT_EQ(records().disconnected[0].identifier, writerId);
  EXPECT_TRUE(records().unsubscribed.empty());
  fake.removeDevice(quiet);  // never heard of: nothing to report
  // The second round ends with the device being removed instead of merely disconnected. The phone
  // has to write again first, to become known again.
  fake.reconnect(writer);
  fake.write(writer, "y", 0, true);
  ASSERT_TRUE(spinUntil([&] { return fake.answers(writer).size() == 2; }));
  fake.removeDevice(writer);
  ASSERT_TRUE(spinUntil([&] { return records().disconnected.size() == 2; }));
  // Also shows that the quiet phone went unreported: its entry would have taken index 1.
  EXPECT_EQ(records().disconnected[1].identifier, writerId);

  // A subscriber is unsubscribed first, then reported gone.
  fake.hangUp(served.phone);
  ASSERT_TRUE(spinUntil([&] { return records().disconnected.size() == 3; }));
  // Needs no wait of its own: the unsubscription comes before the report that the phone is gone,
  // so it must be recorded by now. The count of one also shows that the writer was not reported as
  // unsubscribed.
  ASSERT_EQ(records().unsubscribed.size(), 1u);
  EXPECT_EQ(records().unsubscribed[0].identifier, served.central.identifier);
  EXPECT_EQ(records().disconnected[2].identifier, served.central.identifier);
}

// With a budget of 2, five chunks need at least three rounds, for instance 2, 2 and 1. Each round
// offers until a chunk is refused, then waits for the ready signal before it goes on with what is
// left in pending.
TEST_P(BluezTest, RefusesWhenThePhonesBudgetIsUsedUpAndSaysWhenItIsBack) {
  BluezSettings settings;
  settings.budget = 2;
  settings.refillSeconds = 0.05;
  makePeripheral(settings);
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone();
  const std::vector<const char*> kinds = {"one", "two", "three", "four", "five"};
  std::deque<QByteArray> pending;
  for (std::size_t i = 0; i < kinds.size(); ++i) pending.push_back(chunk(kinds[i], static_cast<std::uint8_t>(i + 1)));
  const auto offer = [&] { return offerUntilRefused(pending); };
  auto [sent, ready] = offer();
  // An upper bound only: an older daemon may not be notifying yet, so this first round can send
  // fewer than two.
  EXPECT_LE(sent, 2);
  while (!pending.empty()) {
    // The count to beat comes from the offer itself, so a signal that arrives before this wait
    // begins is not missed. The init capture is there because a structured binding cannot be
    // captured directly before C++20.
    ASSERT_TRUE(spinUntil([&, ready = ready] { return records().ready > ready; }));
    std::tie(sent, ready) = offer();
    EXPECT_GE(sent, 1);
    EXPECT_LE(sent, 2);
  }
  // Comparing by index shows that refused chunks were neither lost nor overtaken by later ones.
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == kinds.size(); }));
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(fake.messages(a.phone)[i], message(kinds[i]));
}

// The budget's window is measured from its first notification: once it has
// passed, chunks go again without waiting for the timer.
TEST_P(BluezTest, TheBudgetIsBackOnceItsWindowHasPassed) {
  // Shared, so that the copy held by the settings' lambda keeps the value alive beyond this test
  // body, and atomic, so that it can be read from another thread while the test changes it.
  auto clock = std::make_shared<std::atomic<double>>(1000);
  BluezSettings settings;
  settings.budget = 2;
  settings.refillSeconds = 0.0625;  // exact in binary, like the times below
  settings.clock = [clock] { return clock->load(); };
  makePeripheral(settings);
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone();
  std::deque<QByteArray> pending;
  for (std::uint8_t i = 1; i <= 6; ++i) pending.push_back(chunk("one", i));
  // The older daemon starts notifying a moment after the subscription: wait
  // for that with a chunk addressed to nobody, which takes no budget.
  ASSERT_TRUE(spinUntil([&] { return update(chunk("one", 0), std::vector<QUuid>{QUuid::createUuid()}); }));
  const auto offer = [&] { return offerUntilRefused(pending); };
  // Two chunks use up the window that opens at 1000, and the third is refused.
  EXPECT_EQ(offer().first, 2);
  *clock = 1000.03125;
  // Half the window, 0.03125 of 0.0625 seconds, has passed. The budget comes back whole at the end
  // and not bit by bit.
  EXPECT_EQ(offer().first, 0);
  *clock = 1000.0625;
  // Exactly 0.0625 seconds after the first notification counts as passed, so two more chunks go
  // and two stay pending.
  auto [sent, ready] = offer();
  EXPECT_EQ(sent, 2);
  // A refused chunk is told of when its window ends.
  while (!pending.empty()) {
    // The test's clock stands still from here on, so the signal awaited cannot come from a new
    // reading of it.
    ASSERT_TRUE(spinUntil([&, ready = ready] { return records().ready > ready; }));
    std::tie(sent, ready) = offer();
    // There is no lower bound: a round that sends nothing just waits for the next signal.
    EXPECT_LE(sent, 2);
  }
  ASSERT_TRUE(spinUntil([&] { return fake.messages(a.phone).size() == 6; }));
}

// The argument of published() is a running total, so each of the three interruptions has to lead
// to exactly one further publication before the test moves on.
TEST_P(BluezTest, PublishesAgainAfterTheAdapterWasOffAndAfterARestartOfTheDaemon) {
  makePeripheral();
  ASSERT_TRUE(published());
  const Joined a = subscribedPhone();

  fake.setPowered(false);
  ASSERT_TRUE(spinUntil([&] { return records().states.back() == State::poweredOff; }));
  ASSERT_TRUE(spinUntil([&] { return records().unsubscribed.size() == 1; }));
  EXPECT_EQ(records().unsubscribed[0].identifier, a.central.identifier);
  fake.setPowered(true);
  // The registrations outlived the adapter's pause inside bluetoothd.
  ASSERT_TRUE(published(2));
  EXPECT_EQ(records().addFailures, 0);
  // Registering again met at least one entry the daemon still had. Together with the zero failures
  // above, this shows that such a reply counts as success.
  EXPECT_GE(fake.alreadyExisting(), 1);

  // A daemon that is gone is reported as unsupported, unlike an adapter that is merely switched
  // off.
  fake.stop();
  ASSERT_TRUE(spinUntil([&] { return records().states.back() == State::unsupported; }));
  fake.start();
  ASSERT_TRUE(published(3));
  // Asked of the fake itself, since the peripheral's own count of publications would not show that
  // the new daemon holds both registrations.
  EXPECT_TRUE(fake.applicationRegistered());
  EXPECT_TRUE(fake.advertising());

  fake.removeAdapter();
  ASSERT_TRUE(spinUntil([&] { return records().states.back() == State::unsupported; }));
  fake.addAdapter();
  ASSERT_TRUE(published(4));
  // Covers all the rounds at once: the counters accumulate, so a failure in any of them would
  // still show here.
  EXPECT_EQ(records().addFailures + records().advertisingFailures, 0);
  EXPECT_TRUE(fake.applicationRegistered());
}

TEST_P(BluezTest, AReplacedPeripheralIsSilentAndItsSuccessorUsesFreshPaths) {
  makePeripheral();
  ASSERT_TRUE(published());
  const QString first = fake.application().firstKey().path();
  const Joined a = subscribedPhone();

  replace();
  ASSERT_TRUE(published(2));
  // The section keeps the first two path elements, so "/a/b/c" becomes "/a/b". The whole prefix
  // has to differ, not just the last part of an object's path.
  EXPECT_NE(fake.application().firstKey().path().section(QLatin1Char('/'), 0, 2), first.section(QLatin1Char('/'), 0, 2));
  fake.hangUp(a.phone);
  // Everything the old one might have heard is older than this subscription.
  const Joined b = subscribedPhone();
  EXPECT_NE(b.central.identifier, a.central.identifier);
  // The first phone was subscribed and has hung up, yet neither the replacement nor the hang-up
  // may produce a report from the old peripheral.
  EXPECT_TRUE(records().unsubscribed.empty());
}

TEST_P(BluezTest, AnswersNoOneButBluetoothd) {
  makePeripheral();
  ASSERT_TRUE(published());
  // A separate named connection has a unique bus name of its own, so the call below comes from a
  // sender other than the fake daemon.
  QDBusConnection intruder = QDBusConnection::connectToBus(QDBusConnection::SystemBus, QStringLiteral("intruder"));
  QString writePath;
  const DBusManagedObjects objects = fake.application();
  for (auto it = objects.begin(); it != objects.end(); ++it)
    if (it.value().value(kCharacteristic).value(QStringLiteral("Flags")).toStringList().contains(QStringLiteral("write")))
      writePath = it.key().path();
  QDBusMessage call =
      QDBusMessage::createMethodCall(fake.applicationOwner(), writePath, kCharacteristic, QStringLiteral("WriteValue"));
  // The arguments have the types WriteValue expects, so the refusal is about the sender and not
  // about a malformed call.
  call << QByteArray("x")
       << QVariantMap{{QStringLiteral("device"), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/bluez/hci0/dev_X")))}};
  const QDBusMessage reply = intruder.call(call);
  EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));
  EXPECT_TRUE(records().writes.empty());
  // Qt keeps named connections until they are dropped, and the next version's run would otherwise
  // be handed this one again.
  QDBusConnection::disconnectFromBus(QStringLiteral("intruder"));
}

// Test names may hold only letters, digits and underscores, so 5.66 becomes bluez_5_66.
INSTANTIATE_TEST_SUITE_P(Generations, BluezTest, testing::Values(QVersionNumber(5, 66), QVersionNumber(5, 79)),
                         [](const auto& info) { return QStringLiteral("bluez_%1_%2").arg(info.param.majorVersion()).arg(info.param.minorVersion()).toStdString(); });

TEST(BluezVersion, OnlyAKnownVersionFrom576OnServesSeveralPhones) {
  const std::vector<std::pair<QString, std::optional<QVersionNumber>>> printed = {
      {QStringLiteral("5.66\n"), QVersionNumber(5, 66)},
      {QStringLiteral("5.79"), QVersionNumber(5, 79)},
      {QString(), std::nullopt},
      {QStringLiteral("bluetoothd: unknown option"), std::nullopt},
  };
  // A trailing line break does not matter, while text without a version gives no value instead of
  // a made-up one.
  for (const auto& [text, version] : printed) EXPECT_EQ(BluezPeripheral::parseVersion(text), version) << text.toStdString();

  // An unknown version is treated like an old one. The limit lies between 5.75 and 5.76, and the
  // major number counts first: 6.0 qualifies although its minor number is below 76.
  EXPECT_FALSE(BluezPeripheral::servesSeveral(std::nullopt));
  EXPECT_FALSE(BluezPeripheral::servesSeveral(QVersionNumber(5, 66)));
  EXPECT_FALSE(BluezPeripheral::servesSeveral(QVersionNumber(5, 75)));
  EXPECT_TRUE(BluezPeripheral::servesSeveral(QVersionNumber(5, 76)));
  EXPECT_TRUE(BluezPeripheral::servesSeveral(QVersionNumber(6, 0)));
}

// The daemon's program is run only when nobody but root can have put it there.
TEST(BluezVersion, TheRunningDaemonsProgramIsAskedOnlyWhenRootOwnsItAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to own the programs";
  QTemporaryDir dir;
  // Creates a small script that prints a version, with the given mode and owner. Closing it
  // flushes the text and matters for running it later, as Linux refuses to execute a file that is
  // open for writing.
  const auto program = [&](const QString& relative, QFile::Permissions permissions, uid_t owner = 0) {
    const QString path = dir.path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho 5.79\n");
    file.close();
    file.setPermissions(permissions);
    EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, 0), 0);
    return path;
  };
  const QFile::Permissions normal = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
  const QString good = program(QStringLiteral("good/bluetoothd"), normal);
  // Each of the next programs differs from the good one in a single point, so a rejection can be
  // put down to that point.
  const QString groupWritable = program(QStringLiteral("group/bluetoothd"), normal | QFile::WriteGroup);
  const QString othersWritable = program(QStringLiteral("others/bluetoothd"), normal | QFile::WriteOther);
  const QString someonesElse = program(QStringLiteral("nobody/bluetoothd"), normal, 65534);
  const QString otherName = program(QStringLiteral("name/bluetoothd.sh"), normal);
  // The name is right, but it belongs to a directory.
  QDir().mkpath(dir.path() + QStringLiteral("/folder/bluetoothd"));

  // Arguments are separated by NUL bytes, and the program is what stands before the first one, or
  // the whole text if there is none. Literals with embedded NULs need an explicit length, or they
  // would be cut at the first. A bare name without a path is not accepted.
  const std::vector<std::pair<QByteArray, QString>> cases = {
      {QFile::encodeName(good) + QByteArray("\0-n\0", 4), good},
      {QFile::encodeName(good), good},
      {QByteArray("bluetoothd\0-n\0", 15), QString()},
      {QFile::encodeName(groupWritable) + '\0', QString()},
      {QFile::encodeName(othersWritable) + '\0', QString()},
      {QFile::encodeName(someonesElse) + '\0', QString()},
      {QFile::encodeName(otherName) + '\0', QString()},
      {QFile::encodeName(dir.path() + QStringLiteral("/folder/bluetoothd")) + '\0', QString()},
      {QFile::encodeName(dir.path() + QStringLiteral("/missing/bluetoothd")) + '\0', QString()},
      {QByteArray(), QString()},
  };
  for (const auto& [commandLine, expected] : cases)
    EXPECT_EQ(BluezPeripheral::daemonProgram(commandLine), expected) << commandLine.constData();
  EXPECT_EQ(BluezPeripheral::versionOf(good), QVersionNumber(5, 79));
}
