#pragma once

// The real program end to end, shared by the test programs of its suites:
// each program has an X server of its own (a PrivateDisplay it defines), on
// which the program under test shows its windows.
#include "app/app_main.h"
#include "platform/atspi/at_spi.h"
#include "platform/bluez/bluez_peripheral.h"
#include "platform/host/names.h"
#include "platform/input/keyboard.h"
#include "platform/input/mouse.h"
#include "platform/x11/focus.h"
#include "tests/app/status_menu.h"
#include "tests/fakes/accessibility_bus_name.h"
#include "tests/fakes/fake_bluetoothd.h"
#include "tests/fakes/fake_bluez.h"
#include "tests/fakes/fake_portal.h"
#include "tests/fakes/status_notifier_watcher.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/accessible_tree.h"
#include "tests/support/offline.h"
#include "tests/support/sine_player.h"
#include "tests/support/spin.h"
#include "tests/support/x_windows.h"
#include "typing/key_table.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <unistd.h>

// The program under test: the build's own, or an installed copy that the
// install test names, with the fake Discord application copied beside it.
inline QString program() { return qEnvironmentVariable("ZANTOVEL_TEST_PROGRAM", QStringLiteral(ZANTOVEL_BINARY)); }
inline QString fakeDiscord() { return qEnvironmentVariable("ZANTOVEL_TEST_FAKE_DISCORD", QStringLiteral(ZANTOVEL_FAKE_DISCORD)); }

inline const QString kToken = QStringLiteral("5B0C5A2E-8A51-4F0B-9D6E-2C1F7A3B9E40");
inline const QString kCharacteristic = QStringLiteral("org.bluez.GattCharacteristic1");

inline QJsonObject hello(const QString& token) {
  return {{QStringLiteral("t"), QStringLiteral("hello")}, {QStringLiteral("token"), token},
          {QStringLiteral("phone"), QStringLiteral("p1")}, {QStringLiteral("name"), QStringLiteral("Phone")}};
}

// The first object below `root` with this name that offers `interface` (any,
// when empty).
inline std::optional<AtSpi::Object> findAccessible(const AtSpi::Object& root, const QString& name,
                                            const QString& interface = {}) {
  return AccessibleTree::find(root, [&](const AtSpi::Object& object) {
    return AccessibleTree::nameOf(object) == name && (interface.isEmpty() || AtSpi::hasInterface(object, interface));
  });
}

// The root of a process's accessible tree, found by its connection to the
// accessibility bus.
inline std::optional<AtSpi::Object> applicationOf(long pid) {
  const auto names = AtSpi::call({QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus")},
                                 QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames"));
  if (!names || names->arguments().isEmpty()) return std::nullopt;
  for (const QString& service : names->arguments().constFirst().toStringList()) {
    if (service.startsWith(QLatin1Char(':')) && AtSpi::processOf(service) == pid)
      return AtSpi::Object{service, QStringLiteral("/org/a11y/atspi/accessible/root")};
  }
  return std::nullopt;
}

inline std::vector<QString> kinds(const std::vector<QJsonObject>& messages) {
  std::vector<QString> list;
  for (const QJsonObject& message : messages) list.push_back(message.value(QLatin1String("t")).toString());
  return list;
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
    sessionBus_ = std::make_unique<TestBus>();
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
