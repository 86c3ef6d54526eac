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

}  // namespace
