#include "tests/app/end_to_end_fixture.h"
#include "tests/support/private_display.h"

namespace {

// The program under test shows its windows on this program's own X server.
PrivateDisplay display;

// The same program in a Wayland session: input goes through a fake desktop
// portal on the program's session bus, which also carries its status item.
class WaylandEndToEnd : public BluetoothEndToEnd {
protected:
  void beforeLaunch(QProcessEnvironment& env, const QString& session) override {
    env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
    // What the desktop is asked to open lands in a file instead.
    QFile opener(tools_.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(opener.open(QIODevice::WriteOnly));
    opener.write("#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.log\"\n");
    opener.close();
    ASSERT_TRUE(opener.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    env.insert(QStringLiteral("PATH"), tools_.path() + u':' + env.value(QStringLiteral("PATH")));
    portal_ = std::make_unique<FakePortal>(session, 2);
    if (withPortal_) {
      ASSERT_TRUE(portal_->publish());
    }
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
    const std::size_t before = fake_->messages(p).size();
    return answer(p, post(p, text), before);
  }

  // Sends one "send" and gives its id.
  QString post(int p, const QString& text) {
    const QString id = QString::number(next_);
    fake_->send(p, {{QStringLiteral("t"), QStringLiteral("send")}, {QStringLiteral("id"), id},
                    {QStringLiteral("text"), text}}, next_++);
    return id;
  }

  // The "ok" of the answer to `id`, the next message after the first `before`.
  std::optional<bool> answer(int p, const QString& id, std::size_t before) {
    if (!received(p, before + 1)) return std::nullopt;
    const QJsonObject answer = fake_->messages(p).back();
    if (answer.value(QLatin1String("id")).toString() != id) return std::nullopt;
    return answer.value(QLatin1String("ok")).toBool();
  }

  static std::vector<FakePortal::Notify> keyTap(int code) {
    return {{QStringLiteral("NotifyKeyboardKeycode"), {code, 1u}}, {QStringLiteral("NotifyKeyboardKeycode"), {code, 0u}}};
  }

  // What the program asked the desktop to open, one address a line.
  QStringList opened() const {
    QFile log(tools_.filePath(QStringLiteral("xdg-open.log")));
    if (!log.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
  }

  bool withPortal_ = true;
  QTemporaryDir tools_;
  std::unique_ptr<FakePortal> portal_;
  int next_ = 1;
};

TEST_F(WaylandEndToEnd, TheFirstSendOpensThePortalsDialogAndAfterTheGrantEveryActionArrives) {
  const int p = pairedPhone();
  EXPECT_EQ(portal_->starts(), 0);  // nothing on file: nobody is asked at launch
  // The first text waits for the user's answer in the dialog (here at once,
  // as on KDE Plasma, which asks nobody) and goes once it is granted.
  EXPECT_EQ(send(p, QStringLiteral("{CTRL+A}")), true);
  EXPECT_TRUE(portal_->sessionStarted());
  EXPECT_EQ(portal_->dialogs(), 1);
  ASSERT_TRUE(spinUntil([&] { return portal_->notified().size() >= 4; }, 30));
  const std::vector<FakePortal::Notify> ctrlA{{QStringLiteral("NotifyKeyboardKeycode"), {29, 1u}}, keyTap(30)[0],
                                              keyTap(30)[1], {QStringLiteral("NotifyKeyboardKeycode"), {29, 0u}}};
  EXPECT_EQ(portal_->notified(), ctrlA);
  portal_->clearNotified();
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

  // The user stops the sharing: the next text starts a new session, offering
  // the token the grant left, and goes once that is granted.
  portal_->close();
  ASSERT_TRUE(spinUntil([&] { return send(p, QStringLiteral("{ENTER}")) == true && portal_->starts() == 2; }, 30));
  EXPECT_EQ(portal_->selections().back().value(QStringLiteral("restore_token")).toString(),
            QStringLiteral("restore-1"));
  EXPECT_EQ(portal_->dialogs(), 1);
}

TEST_F(WaylandEndToEnd, TheGrantIsOfferedAgainAtTheNextStartWithoutADialog) {
  const int p = pairedPhone();
  EXPECT_EQ(send(p, QStringLiteral("{ENTER}")), true);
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

const QString kOpenSettings = QStringLiteral("Einstellungen öffnen");

// The button of this name in the program's permission alert, while the alert
// is up.
std::optional<AtSpi::Object> alertButton(long pid, const QString& button) {
  const std::optional<AtSpi::Object> application = applicationOf(pid);
  if (!application || !findAccessible(*application, QStringLiteral("Die Freigabe gilt nicht für diese Version")))
    return std::nullopt;
  return findAccessible(*application, button, QStringLiteral("org.a11y.atspi.Action"));
}

bool press(const AtSpi::Object& button) {
  return AtSpi::call(button, QStringLiteral("org.a11y.atspi.Action"), QStringLiteral("DoAction"), {0}).has_value();
}


// The user said no in the desktop's dialog: that answers the text that
// asked. The next text meets no dialog, so the program's alert says why
// (once a run, its answer waiting for it), and its button asks the desktop
// again.
TEST_F(WaylandEndToEnd, ACancelledDialogRefusesItsTextAndTheNextRefusalShowsTheAlertOnce) {
  ASSERT_TRUE(accessible_) << "needs the accessibility bus";
  portal_->startAnswer = 1;
  const long pid = long(app_.processId());
  const int p = pairedPhone();
  EXPECT_EQ(send(p, QStringLiteral("{ENTER}")), false);
  EXPECT_EQ(portal_->dialogs(), 1);
  EXPECT_FALSE(alertButton(pid, QStringLiteral("Später")));

  const std::size_t before = fake_->messages(p).size();
  const QString id = post(p, QStringLiteral("{ENTER}"));
  std::optional<AtSpi::Object> open;
  ASSERT_TRUE(spinUntil([&] { return (open = alertButton(pid, kOpenSettings)).has_value(); }, 30));
  EXPECT_TRUE(alertButton(pid, QStringLiteral("Später")));
  EXPECT_EQ(fake_->messages(p).size(), before);
  EXPECT_EQ(portal_->dialogs(), 1);
  ASSERT_TRUE(press(*open));
  EXPECT_EQ(answer(p, id, before), false);
  ASSERT_TRUE(spinUntil([&] { return portal_->dialogs() == 2; }, 30));

  // The user says no again: later refusals get their answer without an alert.
  EXPECT_EQ(send(p, QStringLiteral("{ENTER}")), false);
  EXPECT_FALSE(alertButton(pid, QStringLiteral("Später")));
  EXPECT_EQ(portal_->dialogs(), 2);
  EXPECT_TRUE(portal_->notified().empty());
  EXPECT_TRUE(opened().isEmpty());
}

// A Wayland desktop without the remote-desktop portal: nothing can grant the
// right, so the first refusal shows the alert, whose button opens the README
// that says what the desktop needs; so does "Freigabe öffnen".
class WaylandWithoutPortal : public WaylandEndToEnd {
protected:
  void SetUp() override {
    withPortal_ = false;
    WaylandEndToEnd::SetUp();
  }

  // The README of the program under test, where the build or the install
  // puts it beside the program.
  static QString readme() {
    return QFileInfo(QFileInfo(program()).absolutePath() + QStringLiteral("/../share/doc/zantovel/README.md"))
        .canonicalFilePath();
  }
  static QString localFile(const QString& address) {
    return QFileInfo(QUrl(address).toLocalFile()).canonicalFilePath();
  }
};

TEST_F(WaylandWithoutPortal, TheFirstRefusalShowsTheAlertOnceAndItsButtonOpensTheReadme) {
  ASSERT_TRUE(accessible_) << "needs the accessibility bus";
  ASSERT_FALSE(readme().isEmpty());
  const long pid = long(app_.processId());
  const int p = pairedPhone();
  const std::size_t before = fake_->messages(p).size();
  const QString id = post(p, QStringLiteral("{ENTER}"));
  std::optional<AtSpi::Object> open;
  ASSERT_TRUE(spinUntil([&] { return (open = alertButton(pid, kOpenSettings)).has_value(); }, 30));
  EXPECT_EQ(fake_->messages(p).size(), before);
  ASSERT_TRUE(press(*open));
  EXPECT_EQ(answer(p, id, before), false);
  ASSERT_TRUE(spinUntil([&] { return !opened().isEmpty(); }, 30));
  ASSERT_EQ(opened().size(), 1);
  EXPECT_EQ(localFile(opened()[0]), readme());

  EXPECT_EQ(send(p, QStringLiteral("{ENTER}")), false);
  EXPECT_FALSE(alertButton(pid, QStringLiteral("Später")));
  EXPECT_EQ(opened().size(), 1);
}

TEST_F(WaylandWithoutPortal, OpenPermissionInTheMenuOpensTheReadme) {
  auto status = menu();
  ASSERT_TRUE(status);
  // Every report rebuilds the menu with new entries, so a click may miss.
  ASSERT_TRUE(spinUntil([&] {
    const StatusMenu::Entry entries = status->layout();
    if (const StatusMenu::Entry* entry = entries.find(QStringLiteral("Freigabe öffnen"))) status->click(entry->id);
    return spinUntil([&] { return !opened().isEmpty(); }, 2);
  }, 30));
  EXPECT_EQ(localFile(opened()[0]), readme());
}

}  // namespace
