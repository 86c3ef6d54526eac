// The remote-desktop session of the desktop portal against a fake portal on a
// bus of the test's own: how a session starts, what the user's answers do,
// how a grant is kept for the next run and how it ends.
#include "platform/portal/input.h"
#include "tests/fakes/fake_portal.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/spin.h"

#include <QDBusPendingCallWatcher>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class PortalInputTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().isEmpty());
    ASSERT_TRUE(home_.isValid());
  }

  void TearDown() override {
    input_.reset();
    portal_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
  }

  FakePortal& portal(uint version) {
    portal_ = std::make_unique<FakePortal>(bus_.address(), version);
    EXPECT_TRUE(portal_->publish());
    return *portal_;
  }

  // A new run of the program: a connection and a session of its own.
  PortalInput& run() {
    input_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    input_ = std::make_unique<PortalInput>(PortalInput::Place{
        QDBusConnection::connectToBus(bus_.address(), QStringLiteral("program")),
        QStringLiteral("org.freedesktop.portal.Desktop"), tokenFile()});
    return *input_;
  }

  QString tokenFile() const { return home_.filePath(QStringLiteral("remote-desktop-token.txt")); }
  QString storedToken() const {
    QFile file(tokenFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
  }
  void storeToken(const QByteArray& token) const {
    QFile file(tokenFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(token);
  }

  // Until the start is over, one way or the other.
  bool settled(PortalInput& input) {
    return spinUntil([&] { return !input.starting(); }, 20);
  }

  // Exchanges `count` calls with the portal from the program's connection,
  // one after another. Answers arrive in the order they were sent, so what
  // the program sent before, and what their answers made it send, up to
  // `count` exchanges deep, has reached the portal once this returns.
  bool exchanged(int count) {
    for (int i = 0; i < count; ++i) {
      QDBusMessage get = QDBusMessage::createMethodCall(
          QStringLiteral("org.freedesktop.portal.Desktop"), QStringLiteral("/org/freedesktop/portal/desktop"),
          QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
      get.setArguments({QStringLiteral("org.freedesktop.portal.RemoteDesktop"), QStringLiteral("version")});
      QDBusPendingCallWatcher watcher(QDBusConnection(QStringLiteral("program")).asyncCall(get));
      // The answer is awaited through the same queued signal the program's
      // own calls finish by, never by a look at the call from this side.
      bool answered = false;
      QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&answered] { answered = true; });
      if (!spinUntil([&] { return answered; }, 20) || watcher.isError()) return false;
    }
    return true;
  }

  TestBus bus_;
  QTemporaryDir home_;
  std::unique_ptr<FakePortal> portal_;
  std::unique_ptr<PortalInput> input_;
};

TEST_F(PortalInputTest, AVersionOnePortalGrantsKeyboardAndPointerWithoutKeepingAnything) {
  FakePortal& fake = portal(1);
  PortalInput& input = run();
  EXPECT_FALSE(input.trusted());
  input.start();
  ASSERT_TRUE(settled(input));
  EXPECT_TRUE(input.trusted());
  EXPECT_TRUE(input.pointer());
  ASSERT_EQ(fake.selections().size(), 1u);
  const QVariantMap selected = fake.selections()[0];
  EXPECT_EQ(selected.value(QStringLiteral("types")).toUInt(), 3u);
  EXPECT_FALSE(selected.contains(QStringLiteral("persist_mode")));
  EXPECT_FALSE(selected.contains(QStringLiteral("restore_token")));
  EXPECT_FALSE(QFile::exists(tokenFile()));
  // Started once: asking again changes nothing.
  input.start();
  EXPECT_EQ(fake.starts(), 1);
}

TEST_F(PortalInputTest, AGrantIsKeptForTheNextRunWhichStartsWithoutAskingAndGetsANewToken) {
  FakePortal& fake = portal(2);
  PortalInput& first = run();
  first.resume();  // nothing on file yet: no start at launch
  EXPECT_FALSE(first.starting());
  EXPECT_EQ(fake.starts(), 0);
  first.start();
  ASSERT_TRUE(settled(first));
  ASSERT_TRUE(first.trusted());
  EXPECT_EQ(fake.selections()[0].value(QStringLiteral("persist_mode")).toUInt(), 2u);
  EXPECT_FALSE(fake.selections()[0].contains(QStringLiteral("restore_token")));
  EXPECT_EQ(storedToken(), QStringLiteral("restore-1"));
  // The token reopens the right to send input: nobody else may read it.
  const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                          QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
  EXPECT_EQ(QFile::permissions(tokenFile()) & others, QFileDevice::Permissions());

  PortalInput& second = run();
  second.resume();
  ASSERT_TRUE(settled(second));
  EXPECT_TRUE(second.trusted());
  ASSERT_EQ(fake.selections().size(), 2u);
  EXPECT_EQ(fake.selections()[1].value(QStringLiteral("restore_token")).toString(), QStringLiteral("restore-1"));
  EXPECT_EQ(fake.dialogs(), 1);
  EXPECT_EQ(storedToken(), QStringLiteral("restore-2"));
}

TEST_F(PortalInputTest, ACancelledOrRefusedDialogLeavesUsUntrustedAndIsOfferedOnlyOnce) {
  for (uint answer : {1u, 2u}) {
    SCOPED_TRACE(answer);
    FakePortal& fake = portal(2);
    fake.startAnswer = answer;
    PortalInput& input = run();
    input.offer();
    ASSERT_TRUE(settled(input));
    EXPECT_FALSE(input.trusted());
    EXPECT_FALSE(QFile::exists(tokenFile()));
    // A second refused input does not bring the dialog back; the menu does.
    input.offer();
    EXPECT_EQ(fake.starts(), 1);
    fake.startAnswer = 0;
    input.start();
    ASSERT_TRUE(settled(input));
    EXPECT_TRUE(input.trusted());
    EXPECT_EQ(fake.starts(), 2);
    QFile::remove(tokenFile());
  }
}

TEST_F(PortalInputTest, ASessionWithThePointerOnlyIsNotTrustedAndAskingAgainReplacesIt) {
  FakePortal& fake = portal(2);
  fake.devices = 2;
  PortalInput& input = run();
  input.start();
  ASSERT_TRUE(settled(input));
  EXPECT_FALSE(input.trusted());
  EXPECT_TRUE(input.pointer());
  fake.devices = 3;
  input.start();
  ASSERT_TRUE(settled(input));
  EXPECT_TRUE(input.trusted());
  EXPECT_EQ(fake.starts(), 2);
}

TEST_F(PortalInputTest, RefusedDeviceSelectionEndsTheStart) {
  FakePortal& fake = portal(2);
  fake.selectAnswer = 2;
  PortalInput& input = run();
  input.start();
  ASSERT_TRUE(settled(input));
  EXPECT_FALSE(input.trusted());
  EXPECT_EQ(fake.starts(), 0);
}

TEST_F(PortalInputTest, ATokenThePortalNoLongerKnowsIsDroppedOrReplaced) {
  struct Case {
    uint answer;
    QString stored;  // afterwards
  };
  for (const Case& c : {Case{2, QString()}, Case{1, QString()}, Case{0, QStringLiteral("restore-1")}}) {
    SCOPED_TRACE(c.answer);
    FakePortal& fake = portal(2);
    fake.startAnswer = c.answer;
    storeToken("stale-token\n");
    PortalInput& input = run();
    input.resume();
    ASSERT_TRUE(settled(input));
    ASSERT_EQ(fake.selections().size(), 1u);
    EXPECT_EQ(fake.selections()[0].value(QStringLiteral("restore_token")).toString(), QStringLiteral("stale-token"));
    EXPECT_EQ(fake.dialogs(), 1);
    EXPECT_EQ(input.trusted(), c.answer == 0);
    EXPECT_EQ(QFile::exists(tokenFile()), !c.stored.isEmpty());
    EXPECT_EQ(storedToken(), c.stored);
  }
}

TEST_F(PortalInputTest, APortalWithoutKeptGrantsIsNotAskedAtLaunch) {
  FakePortal& fake = portal(1);
  storeToken("restore-7");
  PortalInput& input = run();
  input.resume();
  ASSERT_TRUE(settled(input));
  EXPECT_FALSE(input.trusted());
  EXPECT_EQ(fake.starts(), 0);
  EXPECT_FALSE(QFile::exists(tokenFile()));
  // Nobody was asked, so the first refused input asks.
  input.offer();
  ASSERT_TRUE(settled(input));
  EXPECT_TRUE(input.trusted());
}

TEST_F(PortalInputTest, AClosedSessionIsNoLongerTrustedAndTheNextOfferAsksAgain) {
  FakePortal& fake = portal(2);
  PortalInput& input = run();
  input.offer();
  ASSERT_TRUE(settled(input));
  ASSERT_TRUE(input.trusted());
  fake.close();
  ASSERT_TRUE(spinUntil([&] { return !input.trusted(); }));
  EXPECT_FALSE(input.send({{QStringLiteral("NotifyKeyboardKeycode"), {30, 1u}}}));
  input.offer();
  ASSERT_TRUE(settled(input));
  EXPECT_TRUE(input.trusted());
  EXPECT_EQ(fake.starts(), 2);
}

TEST_F(PortalInputTest, AnOpenDialogDoesNotHoldTheCallerAndIsNotOpenedTwice) {
  FakePortal& fake = portal(2);
  fake.holdStart = true;
  PortalInput& input = run();
  input.offer();
  ASSERT_TRUE(spinUntil([&] { return fake.starts() == 1; }));
  EXPECT_TRUE(input.starting());
  EXPECT_FALSE(input.trusted());
  input.start();
  input.offer();
  // A second start would take four exchanges to reach the dialog.
  ASSERT_TRUE(exchanged(8));
  EXPECT_EQ(fake.starts(), 1);
  fake.answer(0);
  ASSERT_TRUE(settled(input));
  EXPECT_TRUE(input.trusted());
}

TEST_F(PortalInputTest, APortalThatGoesAwayEndsTheSessionAndNoPortalGrantsNothing) {
  FakePortal& fake = portal(2);
  PortalInput& input = run();
  input.start();
  ASSERT_TRUE(settled(input));
  ASSERT_TRUE(input.trusted());
  fake.unpublish();
  ASSERT_TRUE(spinUntil([&] { return !input.trusted(); }));
  input.start();
  ASSERT_TRUE(settled(input));
  EXPECT_FALSE(input.trusted());
}

// How each start ends, which tells a refused input whether the desktop's
// dialog answered it: the user's answer in the dialog, or no portal at all.
TEST_F(PortalInputTest, EachStartEndsGrantedRefusedInTheDialogOrWithoutAPortal) {
  using Ending = PortalInput::Ending;
  struct Case {
    const char* what;
    uint startAnswer, selectAnswer;
    bool published;
    Ending ending;
  };
  const Case cases[] = {
      {"granted", 0, 0, true, Ending::granted},
      {"cancelled", 1, 0, true, Ending::refused},
      {"refused", 2, 0, true, Ending::refused},
      {"no devices to select", 0, 2, true, Ending::absent},
      {"no portal", 0, 0, false, Ending::absent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePortal& fake = portal(2);
    fake.startAnswer = c.startAnswer;
    fake.selectAnswer = c.selectAnswer;
    if (!c.published) fake.unpublish();
    PortalInput& input = run();
    EXPECT_EQ(input.ending(), Ending::none);
    input.start();
    ASSERT_TRUE(settled(input));
    EXPECT_EQ(input.ending(), c.ending);
    QFile::remove(tokenFile());
  }
}

// At launch, without a grant on file, the portal is only asked whether it is
// there: nobody sees a dialog, and a missing portal is known at once.
TEST_F(PortalInputTest, LaunchWithoutAGrantOnFileOnlyLearnsWhetherThePortalIsThere) {
  for (const bool published : {true, false}) {
    SCOPED_TRACE(published);
    FakePortal& fake = portal(2);
    if (!published) fake.unpublish();
    PortalInput& input = run();
    input.resume();
    EXPECT_FALSE(input.starting());
    // Its question has been answered once a later one has.
    if (published) ASSERT_TRUE(exchanged(1));
    else ASSERT_TRUE(spinUntil([&] { return input.ending() == PortalInput::Ending::absent; }));
    EXPECT_EQ(input.ending(), published ? PortalInput::Ending::none : PortalInput::Ending::absent);
    EXPECT_FALSE(input.starting());
    EXPECT_EQ(fake.starts(), 0);
    EXPECT_TRUE(fake.selections().empty());
  }
}

// The caller waits for the user's answer while everything else is served
// (here the fake portal itself, which answers from the same event loop), and
// no longer than it was told.
TEST_F(PortalInputTest, AwaitReturnsWithTheAnswerOfTheDialogOrAtItsBound) {
  FakePortal& fake = portal(1);  // keeps no grant: every start asks
  fake.lookMs = 200;
  PortalInput& input = run();
  EXPECT_FALSE(input.await(60000));  // nothing under way: no wait at all
  input.start();
  EXPECT_TRUE(input.await(60000));
  EXPECT_TRUE(input.trusted());
  EXPECT_EQ(input.ending(), PortalInput::Ending::granted);

  // A dialog nobody answers holds the caller only as long as asked; it stays
  // open for later.
  fake.close();
  ASSERT_TRUE(spinUntil([&] { return !input.trusted(); }));
  fake.holdStart = true;
  input.start();
  EXPECT_FALSE(input.await(50));
  EXPECT_TRUE(input.starting());
  ASSERT_TRUE(spinUntil([&] { return fake.dialogs() == 2; }));
  fake.answer(1);
  ASSERT_TRUE(settled(input));
  EXPECT_EQ(input.ending(), PortalInput::Ending::refused);
}

PortalInput::Event code(int c, uint state) { return {QStringLiteral("NotifyKeyboardKeycode"), {c, state}}; }
PortalInput::Event sym(int s, uint state) { return {QStringLiteral("NotifyKeyboardKeysym"), {s, state}}; }
PortalInput::Event button(int b, uint state) { return {QStringLiteral("NotifyPointerButton"), {b, state}}; }

std::vector<FakePortal::Notify> asNotified(const std::vector<PortalInput::Event>& events) {
  std::vector<FakePortal::Notify> list;
  for (const PortalInput::Event& e : events) list.push_back({e.method, e.args});
  return list;
}

// The real portal hands each call to a worker thread of its own: only a call
// sent after the previous one has answered reaches the desktop in order.
TEST_F(PortalInputTest, EachEventGoesOutOnlyOnceThePortalHasAnsweredTheOneBefore) {
  FakePortal& fake = portal(1);
  fake.answerLater = true;
  PortalInput& input = run();
  input.start();
  ASSERT_TRUE(settled(input));
  const std::vector<PortalInput::Event> events{code(29, 1),  code(42, 1), code(30, 1),
                                               code(30, 0),  code(42, 0), code(29, 0),
                                               {QStringLiteral("NotifyPointerMotion"), {2.0, -1.0}},
                                               button(272, 1), button(272, 0)};
  EXPECT_TRUE(input.send(events));
  EXPECT_EQ(fake.notified(), asNotified(events));
  EXPECT_EQ(fake.overlaps(), 0);
}

TEST_F(PortalInputTest, AtTheFirstRefusedEventTheRestStaysUnsentAndWhatWasPressedIsReleased) {
  FakePortal& fake = portal(1);
  fake.refusedKeysyms = {0x76};
  PortalInput& input = run();
  input.start();
  ASSERT_TRUE(settled(input));
  // Ctrl+Shift+V with the V refused: nothing after it goes out, and the two
  // modifiers come up again, the last pressed first.
  EXPECT_FALSE(input.send({code(29, 1), code(42, 1), sym(0x76, 1), sym(0x76, 0), code(42, 0), code(29, 0),
                           code(28, 1), code(28, 0)}));
  EXPECT_EQ(fake.notified(), asNotified({code(29, 1), code(42, 1), code(42, 0), code(29, 0)}));

  // A key pressed and released before the refusal is not released twice; a
  // button held on purpose (a drag) stays held when everything went out.
  fake.clearNotified();
  EXPECT_FALSE(input.send({code(28, 1), code(28, 0), code(29, 1), sym(0x76, 1)}));
  EXPECT_EQ(fake.notified(), asNotified({code(28, 1), code(28, 0), code(29, 1), code(29, 0)}));
  fake.clearNotified();
  EXPECT_TRUE(input.send({button(272, 1)}));
  EXPECT_EQ(fake.notified(), asNotified({button(272, 1)}));
}

}  // namespace
