// The real program on the real Wayland desktop of Debian 12's default session:
// mutter headless with Xwayland, the distribution's desktop portals, a GTK
// entry as the focused application and a simulated phone against a fake
// bluetoothd. The portal's dialog is granted through the accessibility bus, as
// a user of a screen reader clicks it.
#include "platform/bluez/bluez_peripheral.h"
#include "platform/portal/input.h"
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
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>

namespace {

const QString kToken = QStringLiteral("5B0C5A2E-8A51-4F0B-9D6E-2C1F7A3B9E40");

// How the program meets the desktop: through Xwayland (Qt's xcb platform)
// or as a native Wayland client, as told by QT_QPA_PLATFORM, or by the
// program's own choice where that is empty.
struct Setup {
  QString layout;
  QString platform;
  // Whether the entry shows itself on the accessibility bus; where it does
  // not, text must be typed.
  bool accessibleEntry;
  // Whether the desktop has a status area, where the program shows its item
  // instead of its window (which would take the focus from the entry).
  bool statusArea;
  WaylandStack::Compositor compositor = WaylandStack::Compositor::mutter;
};

void PrintTo(const Setup& setup, std::ostream* out) {
  *out << setup.layout.toStdString() << " layout, "
       << (setup.platform.isEmpty() ? std::string("the program's own platform") : setup.platform.toStdString());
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

    stack_ = std::make_unique<WaylandStack>(session_.address(), system_.address(), GetParam().compositor);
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
    ASSERT_NO_FATAL_FAILURE(prepareHome());
    QProcessEnvironment env = stack_->environment();
    env.insert(QStringLiteral("HOME"), home_.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home_.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path() + QStringLiteral("/config"));
    if (GetParam().platform.isEmpty()) env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    else env.insert(QStringLiteral("QT_QPA_PLATFORM"), GetParam().platform);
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
    desk_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("desk-keyboard"));
    dialog_.reset();
    panel_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("panel"));
    stack_.reset();
    bluez_.reset();
    localed_.reset();
  }

  // What a test keeps in the program's folders before it starts.
  virtual void prepareHome() {}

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
    return ask({{QStringLiteral("t"), QStringLiteral("send")}, {QStringLiteral("text"), text}});
  }
  // A pressed button of the phone's grid.
  std::optional<bool> open(const QString& button) {
    return ask({{QStringLiteral("t"), QStringLiteral("open")}, {QStringLiteral("button"), button}});
  }
  // The message with an id of its own, and the "ok" of its "sent" answer.
  std::optional<bool> ask(QJsonObject message) {
    const std::size_t before = bluez_->messages(phone_).size();
    return answer(post(std::move(message)), before);
  }

  // One "send", whose id is given back.
  QString post(const QString& text) {
    return post(QJsonObject{{QStringLiteral("t"), QStringLiteral("send")}, {QStringLiteral("text"), text}});
  }
  // The message with an id of its own, which is given back.
  QString post(QJsonObject message) {
    const QString id = QString::number(++sends_);
    message.insert(QStringLiteral("id"), id);
    bluez_->send(phone_, message, next_++);
    return id;
  }

  // The "ok" of the answer to `id`, among what the phone heard after the
  // first `before` messages.
  std::optional<bool> answer(const QString& id, std::size_t before) {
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

  // The first input opens the dialog and waits for the user, who grants it:
  // then it goes.
  void grant() {
    const std::size_t before = bluez_->messages(phone_).size();
    const QString first = post(QStringLiteral("{ESC}"));
    ASSERT_TRUE(dialog_->grant(60)) << "the dialog was not there to grant";
    EXPECT_EQ(answer(first, before), true);
    // The headless desktop has no keyboard until the remote one types: only
    // then does the entry's window get the focus. Headless GNOME Shell gives
    // a new window none of its own accord: it is brought forward as a click
    // on it would.
    const bool focused = spinUntil([&] {
      return stack_->hideOverview() && stack_->activate(QStringLiteral("target")) &&
             send(QStringLiteral("{ESC}")) == true &&
             spinUntil([&] { return lines().contains(QStringLiteral("release Escape")); }, 1);
    }, 60);
    ASSERT_TRUE(focused) << "the entry has no focus";
    said_.clear();
  }

  TestBus session_, system_;
  QTemporaryDir home_;
  std::unique_ptr<FakeLocaled> localed_;
  std::unique_ptr<FakeBluez> bluez_;
  std::unique_ptr<WaylandStack> stack_;
  std::unique_ptr<PortalDialog> dialog_;
  std::unique_ptr<PortalInput> desk_;  // a keyboard of the desk, where a test needs one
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

// The first text of a run waits for the dialog and goes once it is granted.
// A desktop at a desk has a keyboard before any remote one; here the test's
// own remote-desktop session stands for it (the headless desktop takes the
// focus from a window that has not yet seen its first keyboard, and gives it
// back only once it has).
TEST_P(ThroughXwayland, TheFirstTextWaitsForTheDialogAndArrivesOnceGranted) {
  desk_ = std::make_unique<PortalInput>(PortalInput::Place{
      QDBusConnection::connectToBus(session_.address(), QStringLiteral("desk-keyboard")),
      QStringLiteral("org.freedesktop.portal.Desktop"), home_.filePath(QStringLiteral("desk-token"))});
  desk_->start();
  ASSERT_TRUE(dialog_->grant(60)) << "the dialog was not there to grant";
  ASSERT_TRUE(spinUntil([&] { return desk_->trusted(); }, 60));
  constexpr int escape = 1;  // KEY_ESC
  ASSERT_TRUE(spinUntil([&] {
    return desk_->send({{PortalInput::keycodeEvent, {escape, PortalInput::pressed}},
                        {PortalInput::keycodeEvent, {escape, PortalInput::released}}}) &&
           spinUntil([&] { return lines().contains(QStringLiteral("release Escape")); }, 1);
  }, 60)) << "the entry has no focus";
  said_.clear();

  const std::size_t before = bluez_->messages(phone_).size();
  const QString first = post(QStringLiteral("{F5}"));
  ASSERT_TRUE(dialog_->grant(60)) << "the dialog was not there to grant";
  EXPECT_EQ(answer(first, before), true);
  EXPECT_TRUE(spinUntil([&] { return lines().contains(QStringLiteral("release F5")); }, 30));
  EXPECT_EQ(lines(), (QStringList{QStringLiteral("press F5"), QStringLiteral("release F5")}));
}

// Cancel in the desktop's dialog answers the text that asked at once.
TEST_P(ThroughXwayland, CancelInTheDialogRefusesTheTextThatWaitsForIt) {
  const std::size_t before = bluez_->messages(phone_).size();
  const QString first = post(QStringLiteral("{F5}"));
  ASSERT_TRUE(dialog_->cancel(60)) << "the dialog was not there to cancel";
  EXPECT_EQ(answer(first, before), false);
  EXPECT_FALSE(lines().contains(QStringLiteral("press F5")));
}

INSTANTIATE_TEST_SUITE_P(Us, ThroughXwayland, testing::Values(Setup{QStringLiteral("us"), QStringLiteral("xcb"), true, true}));

// Told nothing, the program goes through Xwayland although Qt's Wayland
// plugin is installed here: text the entry does not take over the
// accessibility bus is pasted whole, also what the layout cannot type.
class ByItsOwnChoice : public RealPortalEndToEnd {};

TEST_P(ByItsOwnChoice, TextIsPastedWholeThroughXwayland) {
  ASSERT_NO_FATAL_FAILURE(grant());
  const QString text = QStringLiteral("Grüße € 😀");
  ASSERT_EQ(send(text), true);
  QString arrived;
  EXPECT_TRUE(spinUntil([&] { return (arrived = targetText()) == text; }, 30)) << arrived.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Us, ByItsOwnChoice, testing::Values(Setup{QStringLiteral("us"), QString(), false, true}));

// With a Cyrillic group in use (input sources ru and us, ru active) the
// layout has no v: the paste shortcut goes by the key at V's place, as
// {CTRL+V} does, and the texts arrive.
class OnACyrillicLayout : public RealPortalEndToEnd {};

TEST_P(OnACyrillicLayout, TextIsPastedThroughXwayland) {
  ASSERT_NO_FATAL_FAILURE(grant());
  QString arrived;
  QString expected;
  for (const QString& text : {QStringLiteral("привет"), QStringLiteral(" ёжик 123"), QStringLiteral(" hello")}) {
    EXPECT_EQ(send(text), true) << text.toStdString();
    expected += text;
    EXPECT_TRUE(spinUntil([&] { return (arrived = targetText()) == expected; }, 30))
        << text.toStdString() << " gave " << arrived.toStdString();
  }
}

INSTANTIATE_TEST_SUITE_P(Ru, OnACyrillicLayout,
                         testing::Values(Setup{QStringLiteral("ru,us"), QStringLiteral("xcb"), false, true}));

// GNOME Shell hands every key to IBus and on to the application once IBus
// has answered: a chord keeps its Ctrl only when the desktop has taken the
// modifier before the key comes.
class WithIBus : public RealPortalEndToEnd {};

TEST_P(WithIBus, EveryChordKeepsItsCtrlAndThePasteArrives) {
  ASSERT_NO_FATAL_FAILURE(grant());
  if (IsSkipped()) return;
  constexpr int chords = 50;
  ASSERT_EQ(send(QStringLiteral("{CTRL+Z}").repeated(chords)), true);
  ASSERT_EQ(send(QStringLiteral("{F5}")), true);
  ASSERT_TRUE(spinUntil([&] { return lines().contains(QStringLiteral("release F5")); }, 60));
  const QStringList pressed = lines().filter(QRegularExpression(QStringLiteral("^press z( |$)")));
  EXPECT_EQ(pressed.size(), chords);
  const QStringList bare = pressed.filter(QRegularExpression(QStringLiteral("^press z$")));
  EXPECT_TRUE(bare.isEmpty()) << bare.size() << " of " << pressed.size() << " without Ctrl";

  const QString text = QStringLiteral("hello world");
  EXPECT_EQ(send(text), true);
  QString arrived;
  EXPECT_TRUE(spinUntil([&] { return (arrived = targetText()) == text; }, 30)) << arrived.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Gnome, WithIBus,
                         testing::Values(Setup{QStringLiteral("us"), QStringLiteral("xcb"), false, true,
                                               WaylandStack::Compositor::gnomeShellWithIBus}));

// Without a status area the program shows its window, and the dialog is
// made over it (the portal names no window it cannot place the dialog over).
class WithItsWindow : public RealPortalEndToEnd {};

TEST_P(WithItsWindow, TheDialogBelongsToTheProgramsWindow) {
  const std::size_t before = bluez_->messages(phone_).size();
  const QString first = post(QStringLiteral("{ESC}"));
  ASSERT_TRUE(dialog_->grant(60)) << "the dialog was not there to grant";
  EXPECT_EQ(answer(first, before), true);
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

// On the layouts of other countries, keys named by a letter go by the key
// that prints the letter there, and characters the layout reaches only
// through a dead key are typed through it.
class OtherLayouts : public RealPortalEndToEnd {
protected:
  // A shortcut page whose key plays undo.
  void prepareHome() override {
    writeFile(QStringLiteral("/data/Zantovel/programs.json"), R"({"decks": [{"id": "editor", "name": "Editor",
      "app": "/usr/bin/true", "keys": [{"id": "undo", "title": "Rückgängig", "chord": "command+z", "symbol": ""}]}]})");
  }
};

TEST_P(OtherLayouts, ChordsArriveAsTheLettersTheyNameAndDeadKeysMakeTheirCharacters) {
  ASSERT_NO_FATAL_FAILURE(grant());
  const auto control = [](const QString& key) {
    return QStringList{QStringLiteral("press Control_L"), QStringLiteral("press %1 +control").arg(key),
                       QStringLiteral("release %1").arg(key), QStringLiteral("release Control_L")};
  };
  ASSERT_EQ(send(QStringLiteral("{CTRL+Z}{CTRL+A}")), true);
  ASSERT_EQ(open(QStringLiteral("key:undo")), true);
  const QStringList expected = control(QStringLiteral("z")) + control(QStringLiteral("a")) + control(QStringLiteral("z"));
  spinUntil([&] { return lines().size() >= expected.size(); }, 30);
  EXPECT_EQ(lines(), expected) << lines().join(u',').toStdString();

  const QString text = QStringLiteral("^é");
  EXPECT_EQ(send(text), true);
  QString arrived;
  EXPECT_TRUE(spinUntil([&] { return (arrived = targetText()) == text; }, 30)) << arrived.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Layouts, OtherLayouts,
                         testing::Values(Setup{QStringLiteral("de"), QStringLiteral("wayland"), false, true},
                                         Setup{QStringLiteral("fr"), QStringLiteral("wayland"), false, true}),
                         [](const testing::TestParamInfo<Setup>& info) { return info.param.layout.toStdString(); });

}  // namespace
