// The real program on the real Wayland desktop of Debian 12's default session:
// mutter headless with Xwayland, the distribution's desktop portals, a GTK
// entry as the focused application and a simulated phone against a fake
// bluetoothd. The portal's dialog is granted through the accessibility bus, as
// a user of a screen reader clicks it.
#include "platform/bluez/bluez_peripheral.h"
#include "tests/app/portal_dialog.h"
#include "tests/app/wayland_stack.h"
#include "tests/fakes/fake_bluez.h"
#include "tests/fakes/fake_localed.h"
#include "tests/fakes/status_notifier_watcher.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/offline.h"
#include "tests/support/spin.h"

#include <QCryptographicHash>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace {

const QString kToken = QStringLiteral("5B0C5A2E-8A51-4F0B-9D6E-2C1F7A3B9E40");

// How the program meets the desktop: through Xwayland (Qt's xcb platform,
// Debian 12's default without qt6-wayland) or as a native Wayland client.
struct Setup {
  QString layout;
  QString platform;
  // Whether the entry shows itself on the accessibility bus; where it does
  // not, text must be typed.
  bool accessibleEntry;
  // Whether the desktop has a status area, where the program shows its item
  // instead of its window (which would take the focus from the entry).
  bool statusArea;
};

void PrintTo(const Setup& setup, std::ostream* out) {
  *out << setup.layout.toStdString() << " layout, " << setup.platform.toStdString();
}

class RealPortalEndToEnd : public testing::TestWithParam<Setup> {
protected:
  void SetUp() override {
    if (!offlineAvailable()) GTEST_SKIP() << "needs a network namespace of its own";
    ASSERT_FALSE(session_.address().isEmpty());
    ASSERT_FALSE(system_.address().isEmpty());
    localed_ = std::make_unique<FakeLocaled>(system_.address(), GetParam().layout);
    ASSERT_TRUE(localed_->publish());
    const auto installed = BluezPeripheral::installedVersion();
    bluez_ = std::make_unique<FakeBluez>(installed ? *installed : QVersionNumber(5, 66), QStringLiteral("org.bluez"),
                                         system_.address());
    bluez_->start();

    stack_ = std::make_unique<WaylandStack>(session_.address(), system_.address());
    const QString compositor = stack_->startCompositor();
    if (!compositor.isEmpty()) GTEST_SKIP() << compositor.toStdString();
    ASSERT_TRUE(stack_->startServices()) << stack_->problem().toStdString();
    dialog_ = std::make_unique<PortalDialog>(stack_->accessibilityAddress());
    if (GetParam().statusArea) {
      panel_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(session_.address(), QStringLiteral("panel")));
      ASSERT_TRUE(watcher_.publish(*panel_));
      watcher_.setHostRegistered(true);
    }
    // Mapped first, the entry's window is the one that takes the keyboard
    // once there is one: mutter gives no focus to windows that appear later
    // without the user.
    ASSERT_NO_FATAL_FAILURE(startTarget(GetParam().accessibleEntry));

    writeFile(QStringLiteral("/data/ZantovelBluetooth/tokens.json"),
              "[\"" + QCryptographicHash::hash(kToken.toUtf8(), QCryptographicHash::Sha256).toHex() + "\"]");
    writeFile(QStringLiteral("/data/Zantovel/language.txt"), "de");
    QProcessEnvironment env = stack_->environment();
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), GetParam().platform);
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    app_.setProcessEnvironment(env);
    app_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    startOffline(app_, QStringLiteral(ZANTOVEL_BINARY));
    ASSERT_TRUE(app_.waitForStarted(10000));
    ASSERT_TRUE(spinUntil([&] { return app_.state() == QProcess::NotRunning || bluez_->advertising(); }, 60));
    ASSERT_NE(app_.state(), QProcess::NotRunning) << "the program ended";
    phone_ = bluez_->connectPhone(185);
    bluez_->subscribe(phone_);
    bluez_->send(phone_, {{QStringLiteral("t"), QStringLiteral("hello")}, {QStringLiteral("token"), kToken},
                          {QStringLiteral("phone"), QStringLiteral("p1")}, {QStringLiteral("name"), QStringLiteral("Phone")}},
                 next_++);
    ASSERT_TRUE(spinUntil([&] { return !bluez_->messages(phone_).empty(); }, 30));
  }

  void TearDown() override {
    for (QProcess* process : {&target_, &app_}) {
      if (process->state() == QProcess::NotRunning) continue;
      process->kill();
      process->waitForFinished(10000);
    }
    dialog_.reset();
    panel_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    stack_.reset();
    bluez_.reset();
    localed_.reset();
  }

  void writeFile(const QString& path, const QByteArray& bytes) {
    const QString full = home_.path() + path;
    QDir().mkpath(QFileInfo(full).path());
    QFile file(full);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  // The GTK entry in a Wayland window of its own; `accessible` false keeps
  // it off the accessibility bus, so that text must be typed.
  void startTarget(bool accessible) {
    QProcessEnvironment env = stack_->environment();
    env.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    if (!accessible) env.insert(QStringLiteral("NO_AT_BRIDGE"), QStringLiteral("1"));
    target_.setProcessEnvironment(env);
    target_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    target_.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ZANTOVEL_WAYLAND_TARGET)});
    ASSERT_TRUE(target_.waitForStarted(10000));
  }

  // What the target has printed so far, line by line.
  QStringList lines() {
    while (target_.canReadLine()) said_ << QString::fromUtf8(target_.readLine()).trimmed();
    return said_;
  }

  QString targetText() {
    target_.write("text\n");
    std::optional<QString> text;
    spinUntil([&] {
      for (const QString& line : lines())
        if (line.startsWith(QLatin1String("text ")))
          text = QJsonDocument::fromJson("[" + line.mid(5).toUtf8() + "]").array().at(0).toString();
      return text.has_value();
    }, 30);
    said_.removeIf([](const QString& line) { return line.startsWith(QLatin1String("text ")); });
    return text.value_or(QStringLiteral("<no answer>"));
  }

  // One "send" and its answer's "ok" (the phone hears other news meanwhile).
  std::optional<bool> send(const QString& text) {
    const QString id = QString::number(++sends_);
    const std::size_t before = bluez_->messages(phone_).size();
    bluez_->send(phone_, {{QStringLiteral("t"), QStringLiteral("send")}, {QStringLiteral("id"), id},
                          {QStringLiteral("text"), text}}, next_++);
    std::optional<bool> ok;
    spinUntil([&] {
      const std::vector<QJsonObject> heard = bluez_->messages(phone_);
      for (std::size_t i = before; i < heard.size() && !ok; ++i)
        if (heard[i].value(QLatin1String("t")).toString() == QLatin1String("sent") &&
            heard[i].value(QLatin1String("id")).toString() == id)
          ok = heard[i].value(QLatin1String("ok")).toBool();
      return ok.has_value();
    }, 60);
    return ok;
  }

  // The first input is refused and opens the dialog, which the user grants.
  void grant() {
    EXPECT_EQ(send(QStringLiteral("{ESC}")), false);
    ASSERT_TRUE(dialog_->grant(60)) << "the dialog was not there to grant";
    ASSERT_TRUE(spinUntil([&] { return send(QString()) == true; }, 60));
    // The headless desktop has no keyboard until the remote one types: only
    // then does the entry's window get the focus.
    ASSERT_TRUE(spinUntil([&] {
      return send(QStringLiteral("{ESC}")) == true &&
             spinUntil([&] { return lines().contains(QStringLiteral("release Escape")); }, 1);
    }, 60)) << "the entry has no focus";
    said_.clear();
  }

  TestBus session_, system_;
  QTemporaryDir home_;
  std::unique_ptr<FakeLocaled> localed_;
  std::unique_ptr<FakeBluez> bluez_;
  std::unique_ptr<WaylandStack> stack_;
  std::unique_ptr<PortalDialog> dialog_;
  std::unique_ptr<QDBusConnection> panel_;
  StatusNotifierWatcher watcher_;
  QProcess app_, target_;
  QStringList said_;
  int phone_ = 0;
  std::uint8_t next_ = 1;  // the phone's message numbers
  int sends_ = 0;
};

class ThroughXwayland : public RealPortalEndToEnd {};
class NativeWayland : public RealPortalEndToEnd {};

TEST_P(ThroughXwayland, ChordsAndTabsArriveInOrderAndNoKeyIsLeftHeld) {
  ASSERT_NO_FATAL_FAILURE(grant());
  QString text;
  QStringList expected;
  for (int i = 0; i < 20; ++i) {
    text += QStringLiteral("{CTRL+A}{TAB}");
    expected << QStringLiteral("press Control_L") << QStringLiteral("press a +control") << QStringLiteral("release a")
             << QStringLiteral("release Control_L") << QStringLiteral("press Tab") << QStringLiteral("release Tab");
  }
  ASSERT_EQ(send(text), true);
  // A last key: whatever stayed held shows on it, and a key repeating shows before it.
  ASSERT_EQ(send(QStringLiteral("{F5}")), true);
  expected << QStringLiteral("press F5") << QStringLiteral("release F5");
  ASSERT_TRUE(spinUntil([&] { return lines().contains(QStringLiteral("release F5")); }, 60));
  EXPECT_EQ(lines(), expected);
}

TEST_P(ThroughXwayland, TextGoesIntoTheEntryThroughTheAccessibilityBusExactly) {
  ASSERT_NO_FATAL_FAILURE(grant());
  const QString text = QStringLiteral("Grüße € 😀 e\u0301");
  ASSERT_EQ(send(text), true);
  EXPECT_EQ(targetText(), text);
}

INSTANTIATE_TEST_SUITE_P(Us, ThroughXwayland, testing::Values(Setup{QStringLiteral("us"), QStringLiteral("xcb"), true, true}));

// Without a status area the program shows its window, and the dialog is
// made over it (the portal names no window it cannot place the dialog over).
class WithItsWindow : public RealPortalEndToEnd {};

TEST_P(WithItsWindow, TheDialogBelongsToTheProgramsWindow) {
  EXPECT_EQ(send(QStringLiteral("{ESC}")), false);
  ASSERT_TRUE(dialog_->grant(60)) << "the dialog was not there to grant";
  ASSERT_TRUE(spinUntil([&] { return send(QString()) == true; }, 60));
  const QString said = stack_->portalGnomeOutput();
  EXPECT_FALSE(said.contains(QLatin1String("Unhandled parent window type"))) << said.toStdString();
  EXPECT_FALSE(said.contains(QLatin1String("Failed to associate portal window with parent window"))) << said.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Us, WithItsWindow, testing::Values(Setup{QStringLiteral("us"), QStringLiteral("xcb"), true, false}));

// As a native Wayland client the clipboard is not ours to paste with, so text
// the entry does not take over the accessibility bus is typed as key symbols.
struct Typed {
  QString text;
  bool ok;
  QString arrives;
};

TEST_P(NativeWayland, KeySymbolsTypeWhatTheLayoutHasAndTheAnswerSaysWhetherThatWasAll) {
  ASSERT_NO_FATAL_FAILURE(grant());
  const std::vector<Typed> cases =
      GetParam().layout == QLatin1String("de")
          ? std::vector<Typed>{{QStringLiteral("Hallo äöü ß€"), true, QStringLiteral("Hallo äöü ß€")},
                               {QStringLiteral("😀"), false, QString()}}
          : std::vector<Typed>{{QStringLiteral("Hallo"), true, QStringLiteral("Hallo")},
                               {QStringLiteral("ä"), false, QString()}};
  QString arrived;
  for (const Typed& c : cases) {
    EXPECT_EQ(send(c.text), c.ok) << c.text.toStdString();
    arrived += c.arrives;
    // The entry handles the last keys a moment after the portal has answered.
    QString text;
    EXPECT_TRUE(spinUntil([&] { return (text = targetText()) == arrived; }, 30))
        << c.text.toStdString() << " gave " << text.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, NativeWayland,
                         testing::Values(Setup{QStringLiteral("us"), QStringLiteral("wayland"), false, true},
                                         Setup{QStringLiteral("de"), QStringLiteral("wayland"), false, true}),
                         [](const testing::TestParamInfo<Setup>& info) { return info.param.layout.toStdString(); });

}  // namespace
