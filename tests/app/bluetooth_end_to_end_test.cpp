#include "app/app_main.h"
#include "platform/atspi/at_spi.h"
#include "platform/bluez/bluez_peripheral.h"
#include "platform/core/files.h"
#include "platform/host/names.h"
#include "platform/x11/keyboard.h"
#include "platform/x11/mouse.h"
#include "platform/x11/focus.h"
#include "tests/app/status_menu.h"
#include "tests/fakes/accessibility_bus_name.h"
#include "tests/fakes/fake_bluetoothd.h"
#include "tests/fakes/fake_bluez.h"
#include "tests/fakes/fake_portal.h"
#include "tests/fakes/phone_chunks.h"
#include "tests/fakes/status_notifier_watcher.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/accessible_tree.h"
#include "tests/support/offline.h"
#include "tests/support/full_disk.h"
#include "tests/support/private_display.h"
#include "tests/support/sine_player.h"
#include "tests/support/spin.h"
#include "tests/support/x_windows.h"
#include "typing/key_table.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// The widget window takes this program's keyboard and pointer.
PrivateDisplay display;

// The program under test: the build's own, or an installed copy that the
// install test names, with the fake Discord application copied beside it.
QString program() { return qEnvironmentVariable("ZANTOVEL_TEST_PROGRAM", QStringLiteral(ZANTOVEL_BINARY)); }
QString fakeDiscord() { return qEnvironmentVariable("ZANTOVEL_TEST_FAKE_DISCORD", QStringLiteral(ZANTOVEL_FAKE_DISCORD)); }

const QString kToken = QStringLiteral("5B0C5A2E-8A51-4F0B-9D6E-2C1F7A3B9E40");
const QString kCharacteristic = QStringLiteral("org.bluez.GattCharacteristic1");

QJsonObject hello(const QString& token) {
  return {{QStringLiteral("t"), QStringLiteral("hello")}, {QStringLiteral("token"), token},
          {QStringLiteral("phone"), QStringLiteral("p1")}, {QStringLiteral("name"), QStringLiteral("Phone")}};
}

std::vector<QString> kinds(const std::vector<QJsonObject>& messages) {
  std::vector<QString> list;
  for (const QJsonObject& message : messages) list.push_back(message.value(QLatin1String("t")).toString());
  return list;
}

// The program's window titled "Zantovel" as the accessibility bus shows it.
struct Window {
  bool showing = false;
  QString code;  // the pairing code it shows
};

Window windowOf(qint64 pid) {
  Window found;
  const QRegularExpression codeLine(QStringLiteral("\\AKoppelcode ([0-9]{6})\\z"));
  for (const AtSpi::Object& application : AccessibleTree::applicationsOf(pid)) {
    for (const AtSpi::Object& frame : AtSpi::children(application)) {
      if (AccessibleTree::nameOf(frame) != QLatin1String("Zantovel")) continue;
      found.showing = AtSpi::hasState(frame, AtSpi::showing);
      AccessibleTree::find(frame, [&](const AtSpi::Object& object) {
        found.code = codeLine.match(AccessibleTree::nameOf(object)).captured(1);
        return !found.code.isEmpty();
      });
    }
  }
  return found;
}

// The real program with a system bus of its own, on which a fake bluetoothd of
// the installed generation (one phone at a time when none is installed) plays
// the adapter and the phones. A token is on file, as after an earlier pairing.
class BluetoothEndToEnd : public testing::Test {
protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs the test desktop";
    if (!offlineAvailable()) GTEST_SKIP() << "needs a network namespace of its own";
    bus_ = std::make_unique<TestBus>();
    // A plain session starts no keyring on demand.
    sessionBus_ = std::make_unique<TestBus>(!plainSession_);
    const QString address = bus_->address();
    const QString session = sessionBus_->address();
    ASSERT_FALSE(address.isEmpty());
    ASSERT_FALSE(session.isEmpty());
    panel_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(session, QStringLiteral("panel")));
    if (withPanel()) {
      ASSERT_TRUE(watcher_.publish(*panel_));
    }
    accessible_ = accessibilityBus_.publish(*panel_);
    startDaemon(address);
    // logind, which tells of the wake after a sleep.
    login_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, QStringLiteral("login1")));
    ASSERT_TRUE(login_->registerService(QStringLiteral("org.freedesktop.login1")));

    const QString folder = home_.path() + QStringLiteral("/data/ZantovelBluetooth");
    QDir().mkpath(folder);
    QFile tokens(folder + QStringLiteral("/tokens.json"));
    ASSERT_TRUE(tokens.open(QIODevice::WriteOnly));
    tokens.write("[\"" + QCryptographicHash::hash(kToken.toUtf8(), QCryptographicHash::Sha256).toHex() + "\"]");
    tokens.close();

    QDir().mkpath(home_.path() + QStringLiteral("/data/Zantovel"));
    QFile language(home_.path() + QStringLiteral("/data/Zantovel/language.txt"));
    ASSERT_TRUE(language.open(QIODevice::WriteOnly));
    language.write(language_);
    language.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
    beforeLaunch(env, session);
    if (HasFatalFailure()) return;
    app_.setProcessEnvironment(env);
    launch();
  }

  // Whether the desktop has a status area when the program starts.
  virtual bool withPanel() const { return true; }

  // A fake bluetoothd of the installed generation (one phone at a time when
  // none is installed) in this process: its command line names no bluetoothd.
  virtual void startDaemon(const QString& address) {
    const auto installed = BluezPeripheral::installedVersion();
    fake_ = std::make_unique<FakeBluez>(installed ? *installed : QVersionNumber(5, 66), QStringLiteral("org.bluez"),
                                        address);
    fake_->start();
  }
  virtual bool advertising() { return fake_->advertising(); }
  // What a kind of session adds to the program's world before it starts.
  virtual void beforeLaunch(QProcessEnvironment&, const QString& /*sessionBus*/) {}

  void launch() {
    if (companion_.isEmpty()) startOffline(app_, program());
    else startOfflineWith(app_, companion_, program());
    ASSERT_TRUE(app_.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return advertising(); }, 60));
  }

  // The status menu, once the program's item has registered with the panel.
  std::unique_ptr<StatusMenu> menu() {
    if (!spinUntil([&] { return !watcher_.items().isEmpty(); }, 60)) return nullptr;
    return std::make_unique<StatusMenu>(*panel_, watcher_.items().last());
  }

  void TearDown() override {
    if (app_.state() != QProcess::NotRunning) {
      app_.kill();
      app_.waitForFinished(10000);
    }
    fake_.reset();
    daemon_.reset();
    login_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("login1"));
    panel_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    bus_.reset();
    sessionBus_.reset();
  }

  // The pairing code the status menu shows once the link is visible.
  QString menuCode() {
    auto status = menu();
    if (!status) return {};
    const StatusMenu::Entry shown = status->showing(QStringLiteral("Bereit über Bluetooth"));
    if (shown.children.size() < 3) return {};
    return QRegularExpression(QStringLiteral("\\AKoppelcode ([0-9]{6})\\z")).match(shown.children[2].label()).captured(1);
  }

  // A new phone pairs with `code`; true when it is told "paired".
  bool pairs(const QString& code) {
    const int p = phone();
    fake_->send(p, {{QStringLiteral("t"), QStringLiteral("pair")}, {QStringLiteral("code"), code},
                    {QStringLiteral("phone"), QStringLiteral("p1")}, {QStringLiteral("name"), QStringLiteral("Phone")}}, 1, 20);
    return received(p, 1) && fake_->messages(p)[0].value(QLatin1String("t")).toString() == QLatin1String("paired");
  }

  bool several() const { return BluezPeripheral::servesSeveral(BluezPeripheral::installedVersion()); }

  // A phone that connects to `daemon` and subscribes; whether phone p has
  // received `count` messages.
  template <class Daemon>
  static int joined(Daemon& daemon) {
    const int p = daemon.connectPhone(185);
    daemon.subscribe(p);
    return p;
  }
  template <class Daemon>
  static bool heard(Daemon& daemon, int p, std::size_t count) {
    return spinUntil([&] { return daemon.messages(p).size() >= count; }, 30);
  }
  int phone() { return joined(*fake_); }
  bool received(int p, std::size_t count) { return heard(*fake_, p, count); }

  static void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QByteArray language_ = "de";
  bool plainSession_ = false;
  QStringList companion_;  // started beside the program, on its loopback
  QTemporaryDir home_;
  std::unique_ptr<TestBus> bus_, sessionBus_;
  QProcess app_;
  std::unique_ptr<FakeBluez> fake_;
  std::unique_ptr<FakeBluetoothd> daemon_;
  std::unique_ptr<QDBusConnection> login_, panel_;
  StatusNotifierWatcher watcher_;
  AccessibilityBusName accessibilityBus_;
  bool accessible_ = false;
};

TEST_F(BluetoothEndToEnd, PublishesTheServiceAndAdvertisesTheDeviceName) {
  const DBusManagedObjects objects = fake_->application();
  std::map<QString, QStringList> flags;
  QString service;
  for (const auto& interfaces : objects) {
    if (interfaces.contains(QStringLiteral("org.bluez.GattService1")))
      service = interfaces.value(QStringLiteral("org.bluez.GattService1")).value(QStringLiteral("UUID")).toString();
    const QVariantMap c = interfaces.value(kCharacteristic);
    if (!c.isEmpty()) flags[c.value(QStringLiteral("UUID")).toString()] = c.value(QStringLiteral("Flags")).toStringList();
  }
  EXPECT_EQ(service, QStringLiteral("6f8c2e10-1b4a-4d77-9a31-5c0e7b2d44a1"));
  EXPECT_EQ(flags, (std::map<QString, QStringList>{
                       {QStringLiteral("6f8c2e10-1b4a-4d77-9a31-5c0e7b2d44a2"),
                        {QStringLiteral("write"), QStringLiteral("write-without-response")}},
                       {QStringLiteral("6f8c2e10-1b4a-4d77-9a31-5c0e7b2d44a3"), {QStringLiteral("notify")}}}));
  const QVariantMap ad = fake_->advertisement();
  EXPECT_EQ(ad.value(QStringLiteral("LocalName")).toString(),
            AppMain::deviceName(HostNames::loginName(), HostNames::prettyName()));
  EXPECT_EQ(ad.value(QStringLiteral("ServiceUUIDs")).toStringList(),
            QStringList{QStringLiteral("6f8c2e10-1b4a-4d77-9a31-5c0e7b2d44a1")});
}

TEST_F(BluetoothEndToEnd, APhonePairsWithTheCodeOfTheMenuAndIsReadyAfterARestart) {
  auto status = menu();
  ASSERT_TRUE(status);
  const StatusMenu::Entry shown = status->showing(QStringLiteral("Bereit über Bluetooth"));
  ASSERT_GT(shown.children.size(), 2u);
  ASSERT_EQ(shown.children.front().label(), QStringLiteral("Bereit über Bluetooth"));
  const QRegularExpressionMatch code =
      QRegularExpression(QStringLiteral("\\AKoppelcode ([0-9]{6})\\z")).match(shown.children[2].label());
  ASSERT_TRUE(code.hasMatch()) << shown.children[2].label().toStdString();

  const int p = phone();
  fake_->send(p, {{QStringLiteral("t"), QStringLiteral("pair")}, {QStringLiteral("code"), code.captured(1)},
                  {QStringLiteral("phone"), QStringLiteral("p1")}, {QStringLiteral("name"), QStringLiteral("Phone")}}, 1, 20);
  ASSERT_TRUE(received(p, 1));
  const QJsonObject paired = fake_->messages(p)[0];
  ASSERT_EQ(paired.value(QLatin1String("t")).toString(), QStringLiteral("paired"));
  const QString token = paired.value(QLatin1String("token")).toString();
  EXPECT_EQ(token.size(), 36);

  // A new run of the program knows the token.
  app_.kill();
  ASSERT_TRUE(app_.waitForFinished(10000));
  ASSERT_TRUE(spinUntil([&] { return !fake_->applicationRegistered() && !fake_->advertising(); }, 30));
  launch();
  const int again = phone();
  fake_->send(again, hello(token), 1);
  ASSERT_TRUE(received(again, 1));
  EXPECT_EQ(fake_->messages(again)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));
}

TEST_F(BluetoothEndToEnd, AnUnpairedPhoneIsAskedToPairAndItsSendIsIgnored) {
  const int p = phone();
  fake_->send(p, hello(QString()), 1, 20);
  fake_->send(p, {{QStringLiteral("t"), QStringLiteral("send")}, {QStringLiteral("id"), QStringLiteral("x")},
                  {QStringLiteral("text"), QStringLiteral("nicht tippen")}}, 2, 20);
  // A phone that has not paired has one refusal at a time on its way.
  ASSERT_TRUE(received(p, 1));
  fake_->send(p, {{QStringLiteral("t"), QStringLiteral("pair")}, {QStringLiteral("code"), QStringLiteral("abc")}}, 3, 20);
  ASSERT_TRUE(received(p, 2));
  // The answer to the wrong code comes straight after "needPair": "send" had none.
  EXPECT_EQ(kinds(fake_->messages(p)), (std::vector<QString>{QStringLiteral("needPair"), QStringLiteral("sent")}));
  EXPECT_EQ(fake_->messages(p)[1].value(QLatin1String("id")).toString(), QStringLiteral("pair"));
  EXPECT_FALSE(fake_->messages(p)[1].value(QLatin1String("ok")).toBool(true));
}

TEST_F(BluetoothEndToEnd, APhoneWithItsTokenIsReadyAndASecondPhoneGetsNothingMeantForIt) {
  const int a = phone();
  fake_->send(a, hello(kToken), 1);
  ASSERT_TRUE(received(a, 1));
  EXPECT_EQ(fake_->messages(a)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));

  const int b = phone();
  if (several()) {
    fake_->send(b, hello(QString()), 1);
    ASSERT_TRUE(received(b, 1));
    EXPECT_EQ(kinds(fake_->messages(b)), std::vector<QString>{QStringLiteral("needPair")});
  } else {
    // One phone at a time: the second is sent away before anything goes out.
    ASSERT_TRUE(spinUntil([&] { return !fake_->connected(b); }, 30));
  }
  fake_->send(a, hello(kToken), 2);
  ASSERT_TRUE(received(a, 2));
  for (const QJsonObject& message : fake_->messages(b))
    EXPECT_NE(message.value(QLatin1String("t")).toString(), QStringLiteral("ready"));
  if (!several()) {
    EXPECT_EQ(fake_->notifications(b), 0);
  }
}

TEST_F(BluetoothEndToEnd, PublishesAgainAfterBluetoothOffAndOnAndARestartOfBluetoothd) {
  fake_->setPowered(false);
  ASSERT_TRUE(spinUntil([&] { return !fake_->advertising(); }, 30));
  fake_->setPowered(true);
  ASSERT_TRUE(spinUntil([&] { return fake_->advertising() && fake_->alreadyExisting() >= 1; }, 30));

  const int registrations = fake_->registrations();
  fake_->stop();
  fake_->start();
  ASSERT_TRUE(spinUntil([&] { return fake_->registrations() > registrations && fake_->advertising(); }, 60));
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  ASSERT_TRUE(received(p, 1));
  EXPECT_EQ(fake_->messages(p)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));
}

TEST_F(BluetoothEndToEnd, AfterAWakeItPublishesUnderFreshPathsAndKnowsThePairedPhone) {
  const int registrations = fake_->registrations();
  const QString before = fake_->application().firstKey().path().section(QLatin1Char('/'), 0, 2);
  const int a = phone();
  fake_->send(a, hello(kToken), 1);
  ASSERT_TRUE(received(a, 1));

  QDBusMessage wake = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                 QStringLiteral("org.freedesktop.login1.Manager"),
                                                 QStringLiteral("PrepareForSleep"));
  wake << false;
  ASSERT_TRUE(login_->send(wake));
  ASSERT_TRUE(spinUntil([&] { return fake_->registrations() > registrations && fake_->advertising(); }, 60));
  EXPECT_NE(fake_->application().firstKey().path().section(QLatin1Char('/'), 0, 2), before);

  // The phone subscribes again and is served as paired, without a new "hello":
  // its buttons bring the delivery that only paired phones get.
  ASSERT_TRUE(spinUntil([&] { return !fake_->subscribed(a); }, 30));
  fake_->subscribe(a);
  fake_->send(a, {{QStringLiteral("t"), QStringLiteral("buttons")}, {QStringLiteral("items"), QJsonArray()}}, 2);
  ASSERT_TRUE(spinUntil([&] {
    for (const QString& kind : kinds(fake_->messages(a)))
      if (kind == QLatin1String("widgets")) return true;
    return false;
  }, 30));
}

TEST_F(BluetoothEndToEnd, AFloodOfBrokenChunksOnEveryIdLeavesItAnsweringAFreshPhone) {
  const int a = phone();
  fake_->send(a, hello(kToken), 1);
  ASSERT_TRUE(received(a, 1));
  for (int id = 0; id < 256; ++id) {
    const char head = static_cast<char>(id);
    fake_->write(a, QByteArray(1, head) + QByteArray::fromHex("00000300") + "never whole");
    fake_->write(a, QByteArray(1, head) + QByteArray::fromHex("000000"));
    fake_->write(a, QByteArray(1, head) + QByteArray::fromHex("05000200") + "index past count");
  }
  fake_->hangUp(a);

  const int b = phone();
  fake_->send(b, hello(QString()), 7);
  ASSERT_TRUE(received(b, 1));
  EXPECT_EQ(kinds(fake_->messages(b)), std::vector<QString>{QStringLiteral("needPair")});
}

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

// A paired phone that names itself anew in every "hello": the program keeps
// 32 phones, and a phone id longer than 256 bytes is not taken at all.
TEST_F(BluetoothEndToEnd, ThePhonesKeptAreBoundedAndALongPhoneIdIsNotTaken) {
  const int p = phone();
  const auto readies = [&] {
    std::size_t n = 0;
    for (const QString& kind : kinds(fake_->messages(p))) n += kind == QLatin1String("ready");
    return n;
  };
  constexpr int kIds = 40;
  for (int i = 0; i < kIds; ++i) {
    QJsonObject message = hello(kToken);
    message.insert(QStringLiteral("phone"), QStringLiteral("phone-%1").arg(i));
    fake_->send(p, message, static_cast<std::uint8_t>(1 + i));
  }
  ASSERT_TRUE(spinUntil([&] { return readies() == kIds; }, 60));
  QJsonObject longer = hello(kToken);
  longer.insert(QStringLiteral("phone"), QString(300, QLatin1Char('L')));
  fake_->send(p, longer, 100);
  fake_->send(p, hello(kToken), 101);
  ASSERT_TRUE(spinUntil([&] { return readies() >= kIds + 1; }, 60));
  // Each "ready" is answered after the phone was noted, and its file written.
  const QString programs = home_.path() + QStringLiteral("/data/Zantovel/programs.json");
  const QJsonObject saved = QJsonDocument::fromJson(Files::read(programs).value_or("")).object();
  const QJsonObject phones = saved.value("phones").toObject();
  EXPECT_EQ(phones.size(), 32);
  EXPECT_TRUE(phones.contains(QStringLiteral("phone-31")));
  EXPECT_FALSE(phones.contains(QStringLiteral("phone-32")));
  // The 41st phone is served, but not kept; the long id was not even answered.
  EXPECT_FALSE(phones.contains(QStringLiteral("p1")));
  EXPECT_FALSE(phones.contains(QString(300, QLatin1Char('L'))));
  EXPECT_EQ(saved.value("active"), QStringLiteral("phone-31"));
  EXPECT_EQ(readies(), std::size_t(kIds + 1));
}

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

// The widget board of the real program: placed sources, a photo folder and a
// place, without a network and without a credential store.
class BoardEndToEnd : public BluetoothEndToEnd {
protected:
  void SetUp() override {
    language_ = "en";
    plainSession_ = true;
    const QString data = home_.path() + QStringLiteral("/data/Zantovel");
    const QString photos = home_.path() + QStringLiteral("/photos");
    QDir().mkpath(data);
    QDir().mkpath(photos);
    QImage picture(1000, 500, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(photos + QStringLiteral("/a.png")));
    write(photos + QStringLiteral("/b.jpg"), "broken");
    write(data + QStringLiteral("/widgets.txt"), "photos\nweather\nsun\ngpu\nsteam\nsteam-activity\nsteam-library\n");
    write(data + QStringLiteral("/sources.json"),
          QJsonDocument(QJsonObject{{"place", "Berlin"}, {"folder", photos}}).toJson());
    BluetoothEndToEnd::SetUp();
  }
};

TEST_F(BoardEndToEnd, APairedPhoneGetsTheBoardWithEveryKeyAndThePhoto) {
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  std::optional<QJsonObject> withPhoto;
  ASSERT_TRUE(spinUntil(
      [&] {
        for (const QJsonObject& m : fake_->messages(p))
          if (m.value("t") == "board" && m.contains("photo")) withPhoto = m;
        return withPhoto.has_value();
      },
      60));
  const std::vector<QString> got = kinds(fake_->messages(p));
  const auto board = std::find(got.begin(), got.end(), QStringLiteral("board"));
  ASSERT_NE(board, got.begin());
  EXPECT_EQ(*std::prev(board), QStringLiteral("stats"));

  const QJsonObject& b = *withPhoto;
  for (const char* key : {"t", "weather", "sun", "gpu", "photoMissing", "bars", "discord", "friends", "friendsMissing",
                          "activity", "activityMissing", "games", "gamesMissing", "photo"})
    EXPECT_TRUE(b.contains(key)) << key;
  EXPECT_EQ(b.value("weather").toObject(), QJsonObject({{"missing", "Enter a place in the program."}}));
  EXPECT_EQ(b.value("sun").toObject(), QJsonObject({{"missing", "Enter a place in the program."}}));
  EXPECT_EQ(b.value("discord").toObject(), QJsonObject({{"missing", "Sign in from the program."}}));
  EXPECT_EQ(b.value("friendsMissing"), "Sign in from the program.");
  EXPECT_EQ(b.value("gamesMissing"), "Sign in from the program.");
  EXPECT_EQ(b.value("activityMissing"), "Sign in from the program.");
  EXPECT_EQ(b.value("photoMissing"), "");
  EXPECT_EQ(b.value("bars").toArray(), QJsonArray({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const QJsonObject gpu = b.value("gpu").toObject();
  EXPECT_TRUE(gpu == QJsonObject({{"missing", "No graphics card yet."}}) || !gpu.value("name").toString().isEmpty());
  const QImage photo = QImage::fromData(QByteArray::fromBase64(b.value("photo").toString().toLatin1()), "JPEG");
  EXPECT_EQ(photo.size(), QSize(480, 240));
}

// The same program in a Wayland session: input goes through a fake desktop
// portal on the program's session bus, which also carries its status item.
class WaylandEndToEnd : public BluetoothEndToEnd {
protected:
  void beforeLaunch(QProcessEnvironment& env, const QString& session) override {
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    portal_ = std::make_unique<FakePortal>(session, 2);
    ASSERT_TRUE(portal_->publish());
  }

  void TearDown() override {
    BluetoothEndToEnd::TearDown();
    portal_.reset();
  }

  // A paired phone, ready for actions.
  int pairedPhone() {
    const int p = phone();
    fake_->send(p, hello(kToken), next_++);
    EXPECT_TRUE(received(p, 1));
    return p;
  }

  // Sends one "send" and gives its answer's "ok".
  std::optional<bool> send(int p, const QString& text) {
    const QString id = QString::number(next_);
    const std::size_t before = fake_->messages(p).size();
    fake_->send(p, {{QStringLiteral("t"), QStringLiteral("send")}, {QStringLiteral("id"), id},
                    {QStringLiteral("text"), text}}, next_++);
    if (!received(p, before + 1)) return std::nullopt;
    const QJsonObject answer = fake_->messages(p).back();
    if (answer.value(QLatin1String("id")).toString() != id) return std::nullopt;
    return answer.value(QLatin1String("ok")).toBool();
  }

  static std::vector<FakePortal::Notify> keyTap(int code) {
    return {{QStringLiteral("NotifyKeyboardKeycode"), {code, 1u}}, {QStringLiteral("NotifyKeyboardKeycode"), {code, 0u}}};
  }

  std::unique_ptr<FakePortal> portal_;
  int next_ = 1;
};

TEST_F(WaylandEndToEnd, TheFirstSendOpensThePortalsDialogAndAfterTheGrantEveryActionArrives) {
  const int p = pairedPhone();
  EXPECT_EQ(portal_->starts(), 0);  // nothing on file: nobody is asked at launch
  EXPECT_EQ(send(p, QStringLiteral("{CTRL+A}")), false);
  ASSERT_TRUE(spinUntil([&] { return portal_->sessionStarted(); }, 30));
  EXPECT_EQ(portal_->dialogs(), 1);
  EXPECT_TRUE(portal_->notified().empty());

  // The grant reaches the program on another bus than the phone's next text.
  ASSERT_TRUE(spinUntil([&] { return send(p, QString()) == true; }, 30));
  // Only keys: text would have the program search the accessibility bus,
  // which it would start on its own session bus beside the shared display,
  // to the harm of the tests running there (the paste and typing routes are
  // tested with the portal's layers themselves).
  EXPECT_EQ(send(p, QStringLiteral("{CTRL+A}{ENTER}")), true);
  for (const char* act : {"down", "up"})
    fake_->send(p, {{QStringLiteral("t"), QStringLiteral("track")}, {QStringLiteral("act"), QLatin1String(act)}}, next_++);
  fake_->send(p, {{QStringLiteral("t"), QStringLiteral("track")}, {QStringLiteral("dx"), 4}, {QStringLiteral("dy"), -2.5}},
              next_++);

  std::vector<FakePortal::Notify> expected{{QStringLiteral("NotifyKeyboardKeycode"), {29, 1u}}};
  for (const auto& n : keyTap(30)) expected.push_back(n);
  expected.push_back({QStringLiteral("NotifyKeyboardKeycode"), {29, 0u}});
  for (const auto& n : keyTap(28)) expected.push_back(n);
  expected.push_back({QStringLiteral("NotifyPointerButton"), {272, 1u}});
  expected.push_back({QStringLiteral("NotifyPointerButton"), {272, 0u}});
  expected.push_back({QStringLiteral("NotifyPointerMotion"), {4.0, -3.0}});
  ASSERT_TRUE(spinUntil([&] { return portal_->notified().size() >= expected.size(); }, 30));
  EXPECT_EQ(portal_->notified(), expected);

  // The user stops the sharing: the next text is refused and starts a new
  // session, offering the token the grant left.
  portal_->close();
  ASSERT_TRUE(spinUntil([&] { return send(p, QStringLiteral("{ENTER}")) == false; }, 30));
  ASSERT_TRUE(spinUntil([&] { return portal_->starts() == 2; }, 30));
  EXPECT_EQ(portal_->selections().back().value(QStringLiteral("restore_token")).toString(),
            QStringLiteral("restore-1"));
}

TEST_F(WaylandEndToEnd, TheGrantIsOfferedAgainAtTheNextStartWithoutADialog) {
  const int p = pairedPhone();
  EXPECT_EQ(send(p, QStringLiteral("{ENTER}")), false);
  ASSERT_TRUE(spinUntil([&] { return portal_->sessionStarted(); }, 30));
  ASSERT_EQ(portal_->tokens(), QStringList{QStringLiteral("restore-1")});
  QFile stored(home_.path() + QStringLiteral("/data/Zantovel/remote-desktop-token.txt"));
  ASSERT_TRUE(spinUntil([&] { return stored.exists(); }, 30));
  ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
  EXPECT_EQ(stored.readAll(), QByteArray("restore-1"));

  app_.kill();
  ASSERT_TRUE(app_.waitForFinished(10000));
  ASSERT_TRUE(spinUntil([&] { return !fake_->advertising(); }, 30));
  portal_->close();  // the portal ends the session of a program that is gone
  launch();
  ASSERT_TRUE(spinUntil([&] { return portal_->sessionStarted(); }, 30));
  ASSERT_EQ(portal_->selections().size(), 2u);
  EXPECT_EQ(portal_->selections()[1].value(QStringLiteral("restore_token")).toString(), QStringLiteral("restore-1"));
  EXPECT_EQ(portal_->dialogs(), 1);
  const int again = pairedPhone();
  EXPECT_TRUE(spinUntil([&] { return send(again, QStringLiteral("{ENTER}")) == true; }, 30));
}

TEST_F(WaylandEndToEnd, OpenPermissionInTheMenuOpensThePortalsDialog) {
  auto status = menu();
  ASSERT_TRUE(status);
  const StatusMenu::Entry shown = status->showing(QStringLiteral("Bereit über Bluetooth"));
  const StatusMenu::Entry* entry = shown.find(QStringLiteral("Freigabe öffnen"));
  ASSERT_TRUE(entry);
  status->click(entry->id);
  ASSERT_TRUE(spinUntil([&] { return portal_->sessionStarted(); }, 30));
  EXPECT_EQ(portal_->dialogs(), 1);
}

// The spectrum and Discord widgets of the real program: a sine played into
// the desktop's default output, the Discord application beside the program
// on its loopback, and the credentials in a keyring on the test's own bus.
class SpectrumEndToEnd : public BluetoothEndToEnd {
protected:
  void SetUp() override {
    language_ = "en";
    companion_ = {fakeDiscord(), QStringLiteral("6463"), QStringLiteral("ada"),
                  QStringLiteral("Lobby")};
    const QString data = home_.path() + QStringLiteral("/data/Zantovel");
    QDir().mkpath(data);
    write(data + QStringLiteral("/widgets.txt"), "spectrum\ndiscord\n");
    // An old file's clear-text credentials, which the program moves into the keyring.
    write(data + QStringLiteral("/sources.json"),
          QJsonDocument(QJsonObject{{"discordId", "4711"}, {"discordSecret", "s3cret"}, {"discordToken", "t0ken"}})
              .toJson());
    BluetoothEndToEnd::SetUp();
  }

  void beforeLaunch(QProcessEnvironment& env, const QString&) override {
    QProcessEnvironment keyringEnv = env;
    keyringEnv.insert(QStringLiteral("HOME"), home_.path());
    const QString runtime = home_.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    keyringEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    keyring_.setProcessEnvironment(keyringEnv);
    keyring_.setStandardOutputFile(QProcess::nullDevice());
    keyring_.setStandardErrorFile(QProcess::nullDevice());
    keyring_.start(QStringLiteral("gnome-keyring-daemon"), {"--foreground", "--unlock", "--components=secrets"});
    ASSERT_TRUE(keyring_.waitForStarted(10000));
    keyring_.write("pw");
    keyring_.closeWriteChannel();
    ASSERT_TRUE(spinUntil([&] { return panel_->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); }, 30));
  }

  void TearDown() override {
    BluetoothEndToEnd::TearDown();
    if (keyring_.state() != QProcess::NotRunning) {
      keyring_.kill();
      keyring_.waitForFinished(10000);
    }
  }

  // The newest message of kind `t` that `holds`, once one has come.
  bool heard(int p, const char* t, const std::function<bool(const QJsonObject&)>& holds) {
    return spinUntil(
        [&] {
          const std::vector<QJsonObject> messages = fake_->messages(p);
          return std::any_of(messages.begin(), messages.end(),
                             [&](const QJsonObject& m) { return m.value("t") == QLatin1String(t) && holds(m); });
        },
        60);
  }

  QProcess keyring_;
};

QJsonArray row(int band, int value) {
  QJsonArray levels;
  for (int i = 0; i < 16; ++i) levels.append(i == band ? value : 0);
  return levels;
}

TEST_F(SpectrumEndToEnd, ThePhoneGetsTheLevelsOfTheDefaultOutputAndTheVoiceChannel) {
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  {
    SinePlayer sine(QStringLiteral("ci_sink"), 14, 0.1);
    EXPECT_TRUE(heard(p, "bars", [](const QJsonObject& m) { return m.value("v").toArray() == row(7, 79); }));
    EXPECT_TRUE(heard(p, "board", [](const QJsonObject& m) { return m.value("bars").toArray() == row(7, 79); }));
  }
  const std::size_t before = fake_->messages(p).size();
  EXPECT_TRUE(spinUntil(
      [&] {
        const std::vector<QJsonObject> messages = fake_->messages(p);
        return std::any_of(messages.begin() + before, messages.end(), [](const QJsonObject& m) {
          return m.value("t") == "bars" && m.value("v").toArray() == QJsonArray(row(0, 0));
        });
      },
      60));
  EXPECT_TRUE(heard(p, "board", [](const QJsonObject& m) {
    return m.value("discord").toObject() == QJsonObject({{"title", "ada"}, {"detail", "Lobby"}, {"missing", ""}});
  }));
  // The credentials left the file for the keyring.
  QFile sources(home_.path() + QStringLiteral("/data/Zantovel/sources.json"));
  ASSERT_TRUE(sources.open(QIODevice::ReadOnly));
  const QByteArray stored = sources.readAll();
  EXPECT_FALSE(stored.contains("t0ken"));
  EXPECT_FALSE(stored.contains("s3cret"));
}

// Started again while it runs, the program reaches the running one and ends:
// one link, one pairing code.
TEST_F(BluetoothEndToEnd, ASecondStartReachesTheFirstAndEnds) {
  const QString code = menuCode();
  ASSERT_FALSE(code.isEmpty());
  const QString owner = fake_->applicationOwner();
  QProcess second;
  second.setProcessEnvironment(app_.processEnvironment());
  startOffline(second, program());
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput(), QByteArray("Zantovel is already running\n"));
  EXPECT_EQ(fake_->registrations(), 1);
  EXPECT_EQ(fake_->advertisements(), 1);
  EXPECT_EQ(fake_->applicationOwner(), owner);
  EXPECT_EQ(app_.state(), QProcess::Running);
  EXPECT_TRUE(pairs(code));
}

// A desktop without a status area: the menu's contents come as a window.
class BluetoothEndToEndWithoutPanel : public BluetoothEndToEnd {
protected:
  bool withPanel() const override { return false; }
};

TEST_F(BluetoothEndToEndWithoutPanel, AWindowShowsTheCodeUntilAStatusAreaAppears) {
  if (!accessible_) GTEST_SKIP() << "needs the desktop's accessibility bus";
  const qint64 pid = app_.processId();
  Window window;
  ASSERT_TRUE(spinUntil([&] {
    window = windowOf(pid);
    return window.showing && !window.code.isEmpty();
  }, 60));
  EXPECT_TRUE(watcher_.items().isEmpty());
  EXPECT_TRUE(pairs(window.code));

  // A second start finds the window's owner and leaves it showing.
  QProcess second;
  second.setProcessEnvironment(app_.processEnvironment());
  startOffline(second, program());
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(windowOf(pid).showing);

  // A watcher without a panel is no status area yet.
  watcher_.setHostRegistered(false);
  ASSERT_TRUE(watcher_.publish(*panel_));
  EXPECT_FALSE(spinUntil([&] { return !watcher_.items().isEmpty(); }, 3));
  EXPECT_TRUE(windowOf(pid).showing);

  // The panel comes: the item registers and the window goes.
  watcher_.setHostRegistered(true);
  ASSERT_TRUE(spinUntil([&] { return !watcher_.items().isEmpty(); }, 60));
  EXPECT_TRUE(spinUntil([&] { return !windowOf(pid).showing; }, 60));

  // It goes again: the window is back, with the code.
  watcher_.setHostRegistered(false);
  ASSERT_TRUE(spinUntil([&] {
    window = windowOf(pid);
    return window.showing && !window.code.isEmpty();
  }, 60));
  EXPECT_EQ(fake_->registrations(), 1);
}

// Closed by its title bar's button, the window only hides; a second start
// brings it back.
TEST_F(BluetoothEndToEndWithoutPanel, ASecondStartBringsBackTheClosedWindow) {
  const long pid = long(app_.processId());
  // A closed window may lose its X window too: only a mapped one counts.
  const auto shown = [&]() -> std::optional<unsigned long> {
    for (const XWindows::Window& w : XWindows::ofProcess(pid))
      if (w.title == QLatin1String("Zantovel") && w.viewable) return w.id;
    return std::nullopt;
  };
  ASSERT_TRUE(spinUntil([&] { return shown().has_value(); }, 60));
  ASSERT_TRUE(XWindows::close(*shown()));
  ASSERT_TRUE(spinUntil([&] { return !shown(); }, 60));
  EXPECT_EQ(app_.state(), QProcess::Running);

  QProcess second;
  second.setProcessEnvironment(app_.processEnvironment());
  startOffline(second, QStringLiteral(ZANTOVEL_BINARY));
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput(), QByteArray("Zantovel is already running\n"));
  EXPECT_TRUE(spinUntil([&] { return shown().has_value(); }, 60));
}

// The desktop's icon theme (a KDE session naming it in kdeglobals) is the one
// the program's pictures are drawn from; the fallback theme has the same icon
// in another colour.
class BluetoothEndToEndInTheDesktopTheme : public BluetoothEndToEnd {
protected:
  void beforeLaunch(QProcessEnvironment& env, const QString&) override {
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("KDE"));
    env.insert(QStringLiteral("KDE_SESSION_VERSION"), QStringLiteral("5"));
    env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
    QDir().mkpath(home_.path() + QStringLiteral("/config"));
    QFile globals(home_.path() + QStringLiteral("/config/kdeglobals"));
    ASSERT_TRUE(globals.open(QIODevice::WriteOnly));
    globals.write("[Icons]\nTheme=Zinnober\n");
    globals.close();
    for (const char* folder : {"icons/Zinnober/scalable/apps", "icons/hicolor/scalable/apps", "applications"})
      QDir().mkpath(home_.path() + QStringLiteral("/data/") + QLatin1String(folder));
    for (const char* file : {"icons/Zinnober/index.theme", "icons/Zinnober/scalable/apps/zinnober-app.svg",
                             "icons/hicolor/index.theme", "icons/hicolor/scalable/apps/zinnober-app.svg",
                             "applications/zinnober.desktop"})
      ASSERT_TRUE(QFile::copy(QStringLiteral(ZANTOVEL_APP_FIXTURES "/") + QLatin1String(file),
                              home_.path() + QStringLiteral("/data/") + QLatin1String(file)));
    // The program is on the phone's list of buttons.
    QFile programs(home_.path() + QStringLiteral("/data/Zantovel/programs.json"));
    ASSERT_TRUE(programs.open(QIODevice::WriteOnly));
    programs.write(QJsonDocument(QJsonObject{{QStringLiteral("enabled"), QJsonArray{program()}}}).toJson());
  }

  QString program() const { return home_.path() + QStringLiteral("/data/applications/zinnober.desktop"); }
};

TEST_F(BluetoothEndToEndInTheDesktopTheme, AProgramsPictureComesFromTheDesktopsIconTheme) {
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  ASSERT_TRUE(received(p, 1));
  // Its own buttons bring the program delivery.
  fake_->send(p, {{QStringLiteral("t"), QStringLiteral("buttons")}, {QStringLiteral("items"), QJsonArray()},
                  {QStringLiteral("phone"), QStringLiteral("p1")}}, 2);
  QString picture;
  ASSERT_TRUE(spinUntil([&] {
    for (const QJsonObject& message : fake_->messages(p)) {
      if (message.value(QLatin1String("t")).toString() != QLatin1String("programs")) continue;
      for (const QJsonValue item : message.value(QLatin1String("items")).toArray())
        if (item.toObject().contains(QLatin1String("icon"))) picture = item.toObject().value(QLatin1String("icon")).toString();
    }
    return !picture.isEmpty();
  }, 60)) << [&] {  // what deliveries the phone got
    std::string all = "state " + std::to_string(int(app_.state())) + " exit " + std::to_string(app_.exitCode()) + "\n";
    for (const QJsonObject& m : fake_->messages(p))
      if (m.value(QLatin1String("t")).toString() == QLatin1String("programs")) all += QJsonDocument(m).toJson().left(600).toStdString();
    return all;
  }();
  const QImage image = QImage::fromData(QByteArray::fromBase64(picture.toLatin1()), "JPEG");
  ASSERT_FALSE(image.isNull());
  const QColor middle = image.pixelColor(image.width() / 2, image.height() / 2);
  EXPECT_GT(middle.red(), 180) << middle.name().toStdString();
  EXPECT_LT(middle.blue(), 80) << middle.name().toStdString();
}

// The widget window of the real program, used with the keyboard and the pointer
// of this program's own X server. Without a window manager it opens centred on
// the 1280 × 1024 screen at (150, 162).
class WidgetWindowEndToEnd : public BluetoothEndToEnd {
protected:
  static constexpr QPoint kWindow{150, 162};
  // The search field, and the first box of a search that shows a single kind
  // (its group header above it).
  static constexpr QPoint kSearch = kWindow + QPoint(200, 86);
  static constexpr QPoint kFirstBox = kWindow + QPoint(28, 154);

  static void type(const QString& text) {
    for (const QChar c : text) {
      const bool upper = c.isUpper();
      const auto code = KeyTable::code(c == QLatin1Char(' ') ? QStringLiteral("space") : QString(c.toLower()));
      ASSERT_TRUE(code) << int(c.unicode());
      ASSERT_TRUE(Keyboard::system().tap(*code, upper ? unsigned(Keyboard::shift) : 0u));
    }
  }
  static void click(QPoint at) {
    Mouse::system().warp(at);
    spinUntil([] { return false; }, 0.2);
    Mouse::system().button(Mouse::Button::left, true);
    Mouse::system().button(Mouse::Button::left, false);
  }
  // Clears the search field and types `text` into it; the list follows.
  static void search(const QString& text) {
    click(kSearch);
    spinUntil([] { return false; }, 0.3);
    ASSERT_TRUE(Keyboard::system().tap(*KeyTable::code(QStringLiteral("a")), Keyboard::command));
    type(text);
    // The program's windows cannot be watched from here: give it a moment.
    spinUntil([] { return false; }, 1);
  }

  QByteArray data(const QString& name) const {
    QFile file(home_.path() + QStringLiteral("/data/Zantovel/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Whether the phone heard a "widgets" message that lists `id`.
  bool heardWidget(int p, const QString& id) {
    return spinUntil([&] {
      for (const QJsonObject& message : fake_->messages(p)) {
        if (message.value(QLatin1String("t")).toString() != QLatin1String("widgets")) continue;
        for (const QJsonValue item : message.value(QLatin1String("items")).toArray())
          if (item.toObject().value(QLatin1String("id")).toString() == id) return true;
      }
      return false;
    }, 30);
  }
};

TEST_F(WidgetWindowEndToEnd, TicksReachThePhoneAndTheSetupIsStored) {
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  ASSERT_TRUE(received(p, 1));
  auto status = menu();
  ASSERT_TRUE(status);
  const StatusMenu::Entry shown = status->showing(QStringLiteral("Verbunden mit Phone"));
  const StatusMenu::Entry* entry = shown.find(QStringLiteral("Widgets"));
  ASSERT_TRUE(entry);
  // The window is built by this first showing and takes the keyboard.
  status->click(entry->id);
  ASSERT_TRUE(spinUntil([&] { return XFocus::processId() == app_.processId(); }, 60));
  spinUntil([] { return false; }, 1);

  search(QStringLiteral("calendar"));
  click(kFirstBox);
  EXPECT_TRUE(heardWidget(p, QStringLiteral("calendar")));
  EXPECT_TRUE(spinUntil([&] { return data(QStringLiteral("widgets.txt")).contains("\ncalendar "); }, 30));

  // The weather asks for its place first, in a dialog that takes the keyboard.
  search(QStringLiteral("weather"));
  click(kFirstBox);
  spinUntil([] { return false; }, 3);
  type(QStringLiteral("Berlin"));
  ASSERT_TRUE(Keyboard::system().tap(*KeyTable::code(QStringLiteral("return")), 0));
  EXPECT_TRUE(spinUntil([&] {
    return QJsonDocument::fromJson(data(QStringLiteral("sources.json"))).object().value(QLatin1String("place")) ==
           QLatin1String("Berlin");
  }, 30));
  EXPECT_TRUE(heardWidget(p, QStringLiteral("weather")));
}

}  // namespace


namespace {

// The first object below `root` with this name that offers `interface` (any,
// when empty).
std::optional<AtSpi::Object> findAccessible(const AtSpi::Object& root, const QString& name,
                                            const QString& interface = {}) {
  return AccessibleTree::find(root, [&](const AtSpi::Object& object) {
    return AccessibleTree::nameOf(object) == name && (interface.isEmpty() || AtSpi::hasInterface(object, interface));
  });
}

// The root of a process's accessible tree, found by its connection to the
// accessibility bus.
std::optional<AtSpi::Object> applicationOf(long pid) {
  const auto names = AtSpi::call({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
  if (!names || names->arguments().isEmpty()) return std::nullopt;
  for (const QString& service : names->arguments().constFirst().toStringList()) {
    if (service.startsWith(QLatin1Char(':')) && AtSpi::processOf(service) == pid)
      return AtSpi::Object{service, QStringLiteral("/org/a11y/atspi/accessible/root")};
  }
  return std::nullopt;
}

}  // namespace

// The menu opens the program-assignment window of the running program, which
// reads the phone's name literally and hides on "OK" and on the close
// request, leaving the process running; the menu shows it again.
TEST_F(BluetoothEndToEnd, TheMenuOpensTheProgramWindowWhichHidesAndComesBack) {
  ASSERT_TRUE(accessible_) << "needs the accessibility bus";
  const int p = phone();
  QJsonObject greeting = hello(kToken);
  greeting.insert(QStringLiteral("name"), QStringLiteral("<b>Pixel</b> & Co"));
  fake_->send(p, greeting, 1);
  ASSERT_TRUE(received(p, 1));

  auto status = menu();
  ASSERT_TRUE(status);
  const long pid = long(app_.processId());
  const auto shown = [&] {
    for (const XWindows::Window& w : XWindows::ofProcess(pid)) {
      if (w.title == QLatin1String("Programme zuordnen") && w.viewable) return std::optional(w);
    }
    return std::optional<XWindows::Window>();
  };
  // Every report rebuilds the menu with new entries, so a click may miss.
  const auto open = [&] {
    for (int attempt = 0; attempt < 30; ++attempt) {
      const StatusMenu::Entry entries = status->layout();
      if (const StatusMenu::Entry* entry = entries.find(QStringLiteral("Programme zuordnen"))) status->click(entry->id);
      if (spinUntil([&] { return shown().has_value(); }, 2)) return true;
    }
    return false;
  };
  ASSERT_TRUE(open());
  EXPECT_EQ(shown()->size, QSize(980, 700));

  std::optional<AtSpi::Object> application;
  ASSERT_TRUE(spinUntil([&] { return (application = applicationOf(pid)).has_value(); }, 30));
  const QString note = QStringLiteral("Buttons für <b>Pixel</b> & Co. Ein anderer Rechner behält seine eigene Auswahl.");
  EXPECT_TRUE(spinUntil([&] { return findAccessible(*application, note).has_value(); }, 30));
  const auto ok = findAccessible(*application, QStringLiteral("OK"), QStringLiteral("org.a11y.atspi.Action"));
  ASSERT_TRUE(ok);
  ASSERT_TRUE(AtSpi::call(*ok, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0}));
  EXPECT_TRUE(spinUntil([&] { return !shown(); }, 20));
  EXPECT_EQ(app_.state(), QProcess::Running);

  ASSERT_TRUE(open());
  ASSERT_TRUE(XWindows::close(shown()->id));
  EXPECT_TRUE(spinUntil([&] { return !shown(); }, 20));
  EXPECT_EQ(app_.state(), QProcess::Running);
  ASSERT_TRUE(open());
}

