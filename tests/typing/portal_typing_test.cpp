// Typing, chords, the pointer and the media keys of a Wayland session: what
// reaches the desktop portal (a fake one on a bus of the test's own), in order.
#include "platform/atspi/focused_text.h"
#include "platform/portal/devices.h"
#include "platform/portal/input.h"
#include "tests/fakes/fake_accessibility.h"
#include "tests/fakes/fake_clipboard.h"
#include "tests/fakes/fake_portal.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/spin.h"
#include "typing/injector.h"
#include "typing/key_chord.h"
#include "typing/pointer.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Notify = FakePortal::Notify;

// Evdev codes and key symbols the cases expect.
constexpr int leftCtrl = 29, leftShift = 42, leftMeta = 125, leftAlt = 56;
constexpr int keyA = 30, keyK = 37, keyV = 47, keyF5 = 63, keyEnter = 28, keyLeft = 105;

Notify code(int c, uint state) { return {QStringLiteral("NotifyKeyboardKeycode"), {c, state}}; }
Notify sym(int s, uint state) { return {QStringLiteral("NotifyKeyboardKeysym"), {s, state}}; }
std::vector<Notify> tap(int c) { return {code(c, 1), code(c, 0)}; }
std::vector<Notify> typed(int s) { return {sym(s, 1), sym(s, 0)}; }
Notify motion(double dx, double dy) { return {QStringLiteral("NotifyPointerMotion"), {dx, dy}}; }
Notify button(int b, uint state) { return {QStringLiteral("NotifyPointerButton"), {b, state}}; }

std::vector<Notify> join(std::initializer_list<std::vector<Notify>> parts) {
  std::vector<Notify> all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class PortalTypingTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(bus_.address().isEmpty());
    portal_ = std::make_unique<FakePortal>(bus_.address(), 2);
    ASSERT_TRUE(portal_->publish());
    input_ = std::make_unique<PortalInput>(
        PortalInput::Place{QDBusConnection::connectToBus(bus_.address(), QStringLiteral("program")),
                           QStringLiteral("org.freedesktop.portal.Desktop"),
                           home_.filePath(QStringLiteral("remote-desktop-token.txt"))});
    access_ = std::make_unique<PortalAccessibility>(*input_, text_);
    keyboard_ = std::make_unique<PortalKeyboard>(*input_, [this] { return layout_; });
    mouse_ = std::make_unique<PortalMouse>(*input_);
    keys_ = std::make_unique<PortalMediaKeys>(*input_);
  }

  void TearDown() override {
    keys_.reset();
    mouse_.reset();
    keyboard_.reset();
    access_.reset();
    input_.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    portal_.reset();
  }

  void grant() {
    access_->ask();
    ASSERT_TRUE(spinUntil([&] { return access_->trusted(); }, 20));
  }

  Injector::Devices devices(Accessibility& access) {
    return {access, *keyboard_, clipboard_, [&](int ms) { pauses_.push_back(ms); }};
  }

  TestBus bus_;
  QTemporaryDir home_;
  std::unique_ptr<FakePortal> portal_;
  std::unique_ptr<PortalInput> input_;
  AtSpiFocusedText text_;
  std::unique_ptr<PortalAccessibility> access_;
  std::unique_ptr<PortalKeyboard> keyboard_;
  std::unique_ptr<PortalMouse> mouse_;
  std::unique_ptr<PortalMediaKeys> keys_;
  FakeClipboard clipboard_;
  std::vector<int> pauses_;
  KeyboardLayout layout_{QString(), QStringLiteral("us"), QString(), QString()};
};

TEST_F(PortalTypingTest, BeforeTheGrantNothingIsSentAndTheOfferOpensTheDialogOnce) {
  EXPECT_FALSE(Injector::inject(QStringLiteral("{CTRL+A}"), devices(*access_)));
  EXPECT_FALSE(KeyChord::play(QString(), QStringLiteral("command+k"), *access_, *keyboard_));
  EXPECT_FALSE(keys_->press(MediaKeys::play));
  Pointer::apply(5, 5, QStringLiteral("move"), *mouse_);
  Pointer::apply(0, 0, QStringLiteral("down"), *mouse_);
  EXPECT_EQ(portal_->starts(), 0);
  // What the link does with the refusal: offer the permission, which on
  // Wayland is the portal's own dialog, and return at once.
  EXPECT_TRUE(access_->offer());
  EXPECT_TRUE(spinUntil([&] { return access_->trusted(); }, 20));
  EXPECT_EQ(portal_->starts(), 1);
  EXPECT_TRUE(portal_->notified().empty());
  EXPECT_EQ(clipboard_.writes, 0);
}

TEST_F(PortalTypingTest, KeysChordsPointerAndMediaKeysArriveAsTheirNotifyCallsInOrder) {
  grant();
  ASSERT_TRUE(Injector::inject(QStringLiteral("{CTRL+A}{ENTER}{F5}"), devices(*access_)));
  ASSERT_TRUE(KeyChord::play(QString(), QStringLiteral("command+shift+k"), *access_, *keyboard_));
  ASSERT_TRUE(KeyChord::play(QString(), QStringLiteral("command+option+control+shift+left"), *access_, *keyboard_));
  Pointer::apply(3.5, -2, QStringLiteral("move"), *mouse_);
  Pointer::apply(0.5, 0.25, QStringLiteral("move"), *mouse_);
  Pointer::apply(0, 0, QStringLiteral("move"), *mouse_);
  Pointer::apply(40, 40, QStringLiteral("down"), *mouse_);
  Pointer::apply(0, 0, QStringLiteral("up"), *mouse_);
  Pointer::apply(0, 0, QStringLiteral("right"), *mouse_);
  Pointer::apply(0, 0, QStringLiteral("click"), *mouse_);
  ASSERT_TRUE(keys_->press(MediaKeys::play));
  ASSERT_TRUE(keys_->press(MediaKeys::brightnessDown));

  const std::vector<Notify> expected = join({
      {code(leftCtrl, 1)}, tap(keyA), {code(leftCtrl, 0)},
      tap(keyEnter),
      tap(keyF5),
      {code(leftCtrl, 1), code(leftShift, 1)}, tap(keyK), {code(leftShift, 0), code(leftCtrl, 0)},
      {code(leftCtrl, 1), code(leftMeta, 1), code(leftAlt, 1), code(leftShift, 1)}, tap(keyLeft),
      {code(leftShift, 0), code(leftAlt, 0), code(leftMeta, 0), code(leftCtrl, 0)},
      // The half pixels add up to one whole; a move of nothing sends nothing.
      {motion(3, -2), motion(1, 0)},
      {button(272, 1), button(272, 0), button(273, 1), button(273, 0)},
      typed(0x1008ff14),  // XF86AudioPlay
      typed(0x1008ff03),  // XF86MonBrightnessDown
  });
  EXPECT_EQ(portal_->notified(), expected);
  EXPECT_EQ(clipboard_.saves, 0);
  EXPECT_EQ(clipboard_.writes, 0);
}

TEST_F(PortalTypingTest, TextTheFocusedElementRefusesIsPastedWithCtrlVWhereTheClipboardCanBeOurs) {
  grant();
  FakeAccessibility refusing;
  refusing.accepts = false;
  clipboard_.held.formats.emplace_back(QStringLiteral("text/plain"), "vorher");
  ASSERT_TRUE(Injector::inject(QStringLiteral("Grüße"), devices(refusing)));
  // The V goes by its key code, as {CTRL+V} does: the desktop's own lookup of
  // the symbol v finds no key on a layout without one (Cyrillic), where the
  // key at V's place pastes.
  layout_ = {QString(), QStringLiteral("ru"), QString(), QString()};
  ASSERT_TRUE(Injector::inject(QStringLiteral("привет"), devices(refusing)));
  const std::vector<Notify> paste = join({{code(leftCtrl, 1)}, tap(keyV), {code(leftCtrl, 0)}});
  EXPECT_EQ(portal_->notified(), join({paste, paste}));
  EXPECT_EQ(clipboard_.text(), QStringLiteral("vorher"));
  EXPECT_EQ(clipboard_.writes, 4);  // each text, then the user's contents again
}

TEST_F(PortalTypingTest, WhereTheClipboardCannotBeOursTheCharactersAreTypedBySymbol) {
  grant();
  FakeAccessibility refusing;
  refusing.accepts = false;
  clipboard_.ownable = false;
  ASSERT_TRUE(Injector::inject(QStringLiteral("Ab 1\r\n{TAB}z"), devices(refusing)));
  EXPECT_EQ(portal_->notified(), join({typed(0x41), typed(0x62), typed(0x20), typed(0x31),
                                       typed(0xff0d),  // the line break, once for CR LF
                                       tap(15), typed(0x7a)}));
  EXPECT_EQ(clipboard_.saves, 0);
  EXPECT_EQ(clipboard_.writes, 0);

  // A character the portal does not take, or one without a symbol, makes the answer false.
  portal_->clearNotified();
  portal_->refusedKeysyms = {0x77};
  EXPECT_FALSE(Injector::inject(QStringLiteral("ok weiter"), devices(refusing)));
  EXPECT_FALSE(Injector::inject(QString::fromUtf8("bell\x07"), devices(refusing)));
}

// The desktop drops every symbol its layout lacks and still answers yes:
// only what the layout in use can type is sent, and the answer says whether
// that was all of it.
TEST_F(PortalTypingTest, OnlyWhatTheActiveLayoutCanTypeIsSentAndAnythingLeftOutMakesTheAnswerFalse) {
  grant();
  FakeAccessibility refusing;
  refusing.accepts = false;
  clipboard_.ownable = false;
  const KeyboardLayout us{QString(), QStringLiteral("us"), QString(), QString()};
  const KeyboardLayout german{QString(), QStringLiteral("de"), QString(), QString()};
  const KeyboardLayout unknown{QString(), QStringLiteral("no-such-layout"), QString(), QString()};
  struct Case {
    KeyboardLayout layout;
    QString text;
    bool every;
    std::vector<int> sent;
  };
  const std::vector<Case> cases{
      {us, QStringLiteral("Hallo"), true, {0x48, 0x61, 0x6c, 0x6c, 0x6f}},
      {us, QStringLiteral("ä"), false, {}},
      // The euro sign goes by its XKB name EuroSign, which the evdev keymaps
      // give a key of its own on every layout; the German one has it with AltGr too.
      {us, QStringLiteral("Grüße €"), false, {0x47, 0x72, 0x65, 0x20, 0x20ac}},
      {german, QStringLiteral("Grüße €"), true, {0x47, 0x72, 0xfc, 0xdf, 0x65, 0x20, 0x20ac}},
      // No layout has the emoji; the combining accent is a dead key there, not a symbol.
      {german, QStringLiteral("😀 e\u0301"), false, {0x20, 0x65}},
      // DEL and the C1 controls are no characters to type, though XKB names
      // DEL as the Delete key, and a layout that cannot be compiled leaves
      // nothing out by itself.
      {us, QStringLiteral("a\u007fb"), false, {0x61, 0x62}},
      {unknown, QStringLiteral("a\u0085b\u009fc"), false, {0x61, 0x62, 0x63}},
  };
  for (const Case& c : cases) {
    portal_->clearNotified();
    layout_ = c.layout;
    EXPECT_EQ(Injector::inject(c.text, devices(refusing)), c.every) << c.text.toStdString();
    std::vector<Notify> expected;
    for (const int symbol : c.sent) {
      const std::vector<Notify> one = typed(symbol);
      expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(portal_->notified(), expected) << c.text.toStdString();
  }
}

// Letters and symbols go by the key that prints them in the keymap of the
// layout in use, read again when the layout changes; the terminals' paste by
// the key that prints v like the plain paste.
TEST_F(PortalTypingTest, KeysGoByWhatTheyPrintOnTheLayoutInUse) {
  grant();
  constexpr int germanZ = 21, germanY = 44, seven = 8, eight = 9, frenchA = 16;
  constexpr int levelThree = 84;  // the keymaps' first ISO_Level3_Shift key, <LVL3>
  layout_ = {QString(), QStringLiteral("de"), QString(), QString()};
  ASSERT_TRUE(Injector::inject(QStringLiteral("{CTRL+Z}{CTRL+Y}{ENTER}"), devices(*access_)));
  ASSERT_TRUE(KeyChord::play(QString(), QStringLiteral("command+z"), *access_, *keyboard_));
  ASSERT_TRUE(KeyChord::play(QString(), QStringLiteral("command+slash"), *access_, *keyboard_));
  ASSERT_TRUE(KeyChord::play(QString(), QStringLiteral("command+shift+slash"), *access_, *keyboard_));
  ASSERT_TRUE(KeyChord::play(QString(), QStringLiteral("command+bracketleft"), *access_, *keyboard_));
  layout_ = {QString(), QStringLiteral("fr"), QString(), QString()};
  ASSERT_TRUE(Injector::inject(QStringLiteral("{CTRL+A}"), devices(*access_)));
  FakeAccessibility terminal;
  terminal.accepts = false;
  terminal.terminal = true;
  ASSERT_TRUE(Injector::inject(QStringLiteral("ls"), devices(terminal)));

  const std::vector<Notify> expected = join({
      {code(leftCtrl, 1)}, tap(germanZ), {code(leftCtrl, 0)},
      {code(leftCtrl, 1)}, tap(germanY), {code(leftCtrl, 0)},
      tap(keyEnter),
      {code(leftCtrl, 1)}, tap(germanZ), {code(leftCtrl, 0)},
      {code(leftCtrl, 1), code(leftShift, 1)}, tap(seven), {code(leftShift, 0), code(leftCtrl, 0)},
      // The chord's Shift is the level's Shift: held once.
      {code(leftCtrl, 1), code(leftShift, 1)}, tap(seven), {code(leftShift, 0), code(leftCtrl, 0)},
      {code(leftCtrl, 1), code(levelThree, 1)}, tap(eight), {code(levelThree, 0), code(leftCtrl, 0)},
      {code(leftCtrl, 1)}, tap(frenchA), {code(leftCtrl, 0)},
      {code(leftCtrl, 1), code(leftShift, 1)}, tap(keyV), {code(leftShift, 0), code(leftCtrl, 0)},
  });
  EXPECT_EQ(portal_->notified(), expected);
}

// What the layout reaches only through a dead key is typed as a person
// types it: the dead key, then the letter, or space (or the dead key again)
// for the accent on its own.
TEST_F(PortalTypingTest, CharactersBehindADeadKeyAreTypedAsTheDeadKeyAndTheirLetter) {
  grant();
  FakeAccessibility refusing;
  refusing.accepts = false;
  clipboard_.ownable = false;
  constexpr int deadGrave = 0xfe50, deadAcute = 0xfe51, deadCircumflex = 0xfe52, space = 0x20;
  struct Case {
    const char* layout;
    QString text;
    bool every;
    std::vector<int> sent;
  };
  const std::vector<Case> cases{
      {"de", QStringLiteral("^é`´ê"), true,
       {deadCircumflex, space, deadAcute, 0x65, deadGrave, space, deadAcute, deadAcute, deadCircumflex, 0x65}},
      // French has its own é, and ^ with AltGr.
      {"fr", QStringLiteral("^é"), true, {0x5e, 0xe9}},
      // The plain US layout has no dead keys.
      {"us", QStringLiteral("é^"), false, {0x5e}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    portal_->clearNotified();
    layout_ = {QString(), QString::fromLatin1(c.layout), QString(), QString()};
    EXPECT_EQ(Injector::inject(c.text, devices(refusing)), c.every);
    std::vector<Notify> expected;
    for (const int symbol : c.sent) {
      const std::vector<Notify> one = typed(symbol);
      expected.insert(expected.end(), one.begin(), one.end());
    }
    EXPECT_EQ(portal_->notified(), expected);
  }
}

TEST_F(PortalTypingTest, AClosedSessionRefusesTheNextTextAndItsOfferAsksAgain) {
  grant();
  portal_->close();
  ASSERT_TRUE(spinUntil([&] { return !access_->trusted(); }));
  EXPECT_FALSE(Injector::inject(QStringLiteral("{ENTER}"), devices(*access_)));
  EXPECT_TRUE(portal_->notified().empty());
  access_->offer();
  ASSERT_TRUE(spinUntil([&] { return access_->trusted(); }, 20));
  EXPECT_EQ(portal_->starts(), 2);
  ASSERT_TRUE(Injector::inject(QStringLiteral("{ENTER}"), devices(*access_)));
  EXPECT_EQ(portal_->notified(), tap(keyEnter));
}

}  // namespace

namespace {

// What a phone's input meets on Wayland before the right is held: it waits
// for the desktop's dialog and goes once granted; a refusal tells the link
// whether the dialog answered it, or nothing did (then the program's own
// alert speaks).
TEST_F(PortalTypingTest, TheFirstInputWaitsForTheDialogAndGoesOnceGranted) {
  portal_->lookMs = 200;
  ASSERT_TRUE(access_->acquire());
  ASSERT_TRUE(Injector::inject(QStringLiteral("{ENTER}"), devices(*access_)));
  EXPECT_EQ(portal_->notified(), tap(keyEnter));
  EXPECT_EQ(portal_->starts(), 1);
  // Held: no dialog, no wait.
  EXPECT_TRUE(access_->acquire());
  EXPECT_EQ(portal_->starts(), 1);
}

TEST_F(PortalTypingTest, ACancelledDialogAnswersItsOwnInputAndTheNextRefusalIsLeftToTheProgram) {
  portal_->startAnswer = 1;
  EXPECT_FALSE(access_->acquire());
  EXPECT_TRUE(access_->offer());  // the user has just said no in the dialog
  EXPECT_FALSE(access_->offer());
  // The dialog does not come back by itself: the next input is refused at
  // once, and nothing of the desktop answers it.
  EXPECT_FALSE(access_->acquire());
  EXPECT_FALSE(access_->offer());
  EXPECT_EQ(portal_->starts(), 1);
  EXPECT_TRUE(access_->grantable());
  // "Einstellungen öffnen" brings the dialog back.
  portal_->startAnswer = 0;
  EXPECT_TRUE(access_->ask());
  ASSERT_TRUE(spinUntil([&] { return access_->trusted(); }, 20));
  EXPECT_EQ(portal_->starts(), 2);
  EXPECT_TRUE(portal_->notified().empty());
}

TEST_F(PortalTypingTest, ADialogLeftOpenPastTheBoundRefusesTheInputAndStillAnswersLater) {
  portal_->holdStart = true;
  PortalAccessibility impatient(*input_, text_, 50);
  EXPECT_FALSE(impatient.acquire());
  EXPECT_TRUE(impatient.offer());  // the dialog is still asking
  ASSERT_TRUE(spinUntil([&] { return portal_->dialogs() == 1; }));
  portal_->answer(0);
  ASSERT_TRUE(spinUntil([&] { return impatient.trusted(); }, 20));
  EXPECT_TRUE(impatient.acquire());
  EXPECT_EQ(portal_->starts(), 1);
}

TEST_F(PortalTypingTest, WithoutAPortalNothingAnswersARefusal) {
  portal_->unpublish();
  EXPECT_FALSE(access_->acquire());
  EXPECT_FALSE(access_->offer());
  EXPECT_FALSE(access_->grantable());
  // Asked for the right, it looks for the portal again, and says there is
  // no dialog to wait for.
  EXPECT_FALSE(access_->ask());
  ASSERT_TRUE(spinUntil([&] { return !input_->starting(); }));
  EXPECT_FALSE(access_->grantable());
  // Once the desktop has one, the next input asks it.
  ASSERT_TRUE(portal_->publish());
  EXPECT_TRUE(access_->acquire());
  EXPECT_TRUE(access_->grantable());
}

}  // namespace
