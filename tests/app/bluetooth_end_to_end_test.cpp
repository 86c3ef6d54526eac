#include "app/app_main.h"
#include "platform/at_spi.h"
#include "platform/bluez_peripheral.h"
#include "platform/host_names.h"
#include "tests/app/status_menu.h"
#include "tests/fakes/accessibility_bus_name.h"
#include "tests/fakes/fake_bluez.h"
#include "tests/fakes/status_notifier_watcher.h"
#include "tests/support/offline.h"
#include "tests/support/spin.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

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

QString nameOf(const AtSpi::Object& object) {
  return AtSpi::property(object, QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name"))
      .value_or(QVariant())
      .toString();
}

Window windowOf(qint64 pid) {
  Window found;
  const QRegularExpression codeLine(QStringLiteral("\\AKoppelcode ([0-9]{6})\\z"));
  for (const AtSpi::Object& application : AtSpi::children(AtSpi::desktop())) {
    if (AtSpi::processOf(application.service) != pid) continue;
    for (const AtSpi::Object& frame : AtSpi::children(application)) {
      if (nameOf(frame) != QLatin1String("Zantovel")) continue;
      found.showing = AtSpi::hasState(frame, AtSpi::showing);
      std::vector<AtSpi::Object> todo = AtSpi::children(frame);
      while (!todo.empty() && found.code.isEmpty()) {
        const AtSpi::Object object = todo.back();
        todo.pop_back();
        found.code = codeLine.match(nameOf(object)).captured(1);
        for (const AtSpi::Object& child : AtSpi::children(object)) todo.push_back(child);
      }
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
    const QString address = startBus(bus_);
    const QString session = startBus(sessionBus_);
    ASSERT_FALSE(address.isEmpty());
    ASSERT_FALSE(session.isEmpty());
    panel_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(session, QStringLiteral("panel")));
    if (withPanel()) {
      ASSERT_TRUE(watcher_.publish(*panel_));
    }
    accessible_ = accessibilityBus_.publish(*panel_);
    const auto installed = BluezPeripheral::installedVersion();
    fake_ = std::make_unique<FakeBluez>(installed ? *installed : QVersionNumber(5, 66), QStringLiteral("org.bluez"),
                                        address);
    fake_->start();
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
    language.write("de");
    language.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session);
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
    prepare(env);
    if (HasFatalFailure()) return;
    app_.setProcessEnvironment(env);
    launch();
  }

  // Whether the desktop has a status area when the program starts.
  virtual bool withPanel() const { return true; }
  // More of the desktop, before the program starts.
  virtual void prepare(QProcessEnvironment&) {}


  void launch() {
    startOffline(app_, QStringLiteral(ZANTOVEL_BINARY));
    ASSERT_TRUE(app_.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return fake_->advertising(); }, 60));
  }

  static QString startBus(QProcess& bus) {
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForStarted(10000) || !spinUntil([&] { return bus.canReadLine(); }, 30)) return {};
    return QString::fromUtf8(bus.readLine()).trimmed();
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
    login_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("login1"));
    panel_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    for (QProcess* bus : {&bus_, &sessionBus_}) {
      if (bus->state() == QProcess::NotRunning) continue;
      bus->kill();
      bus->waitForFinished(10000);
    }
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

  int phone() {
    const int p = fake_->connectPhone(185);
    fake_->subscribe(p);
    return p;
  }
  bool received(int p, std::size_t count) {
    return spinUntil([&] { return fake_->messages(p).size() >= count; }, 30);
  }

  QTemporaryDir home_;
  QProcess bus_, sessionBus_, app_;
  std::unique_ptr<FakeBluez> fake_;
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

// Started again while it runs, the program reaches the running one and ends:
// one link, one pairing code.
TEST_F(BluetoothEndToEnd, ASecondStartReachesTheFirstAndEnds) {
  const QString code = menuCode();
  ASSERT_FALSE(code.isEmpty());
  const QString owner = fake_->applicationOwner();
  QProcess second;
  second.setProcessEnvironment(app_.processEnvironment());
  startOffline(second, QStringLiteral(ZANTOVEL_BINARY));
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
  startOffline(second, QStringLiteral(ZANTOVEL_BINARY));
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

// The desktop's icon theme (a KDE session naming it in kdeglobals) is the one
// the program's pictures are drawn from; the fallback theme has the same icon
// in another colour.
class BluetoothEndToEndInTheDesktopTheme : public BluetoothEndToEnd {
protected:
  void prepare(QProcessEnvironment& env) override {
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
    std::string all;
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

}  // namespace
