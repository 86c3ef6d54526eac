// Typing, chords, the pointer and the media keys of a Wayland session: what
// reaches the desktop portal (a fake one on a bus of the test's own), in order.
#include "platform/atspi/focused_text.h"
#include "platform/portal/devices.h"
#include "platform/portal/input.h"
#include "tests/fakes/fake_accessibility.h"
#include "tests/fakes/fake_clipboard.h"
#include "tests/fakes/fake_kwin_layouts.h"
#include "tests/fakes/fake_portal.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/headless_kwin.h"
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
// A key pressed with the key of its level held around it.
std::vector<Notify> held(int level, int c) { return {code(level, 1), code(c, 1), code(c, 0), code(level, 0)}; }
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

  // Plasma with de and fr, switched to fr as the user does; keys follow the
  // layout KWin has in use, which it says on the bus where it runs.
  void followKwinsSwitch() {
    grant();
    const QByteArray kxkbrc = "[Layout]\nLayoutList=de,fr\nModel=pc105\nUse=true\nVariantList=,\n";
    KwinLayouts kwin(QDBusConnection(QStringLiteral("program")));
    keyboard_ = std::make_unique<PortalKeyboard>(*input_, [&] { return *KeyboardLayout::fromKdeSettings(kxkbrc, kwin.inUse()); });
    constexpr int germanZ = 21, frenchZ = 17, frenchA = 16, levelThree = 84;
    const auto control = [](int key) { return join({{code(leftCtrl, 1)}, tap(key), {code(leftCtrl, 0)}}); };
    ASSERT_TRUE(Injector::inject(QStringLiteral("{CTRL+Z}"), devices(*access_)));
    EXPECT_EQ(portal_->notified(), control(germanZ));

    QDBusMessage set = QDBusMessage::createMethodCall(QStringLiteral("org.kde.keyboard"), QStringLiteral("/Layouts"),
                                                      QStringLiteral("org.kde.KeyboardLayouts"), QStringLiteral("setLayout"));
    set << 1u;
    // Served meanwhile: the fake answers on this thread.
    ASSERT_EQ(QDBusConnection(QStringLiteral("program")).call(set, QDBus::BlockWithGui).type(), QDBusMessage::ReplyMessage);
    // Once asked, the layout in use is known from KWin's signal alone.
    ASSERT_TRUE(spinUntil([&] { return kwin.inUse() == KwinLayouts::InUse{1, QStringLiteral("fr")}; }));
    portal_->clearNotified();
    ASSERT_TRUE(Injector::inject(QStringLiteral("{CTRL+Z}{CTRL+A}"), devices(*access_)));
    ASSERT_TRUE(KeyChord::play(QString(), QStringLiteral("command+z"), *access_, *keyboard_));
    FakeAccessibility refusing;
    refusing.accepts = false;
    clipboard_.ownable = false;
    ASSERT_TRUE(Injector::inject(QStringLiteral("^é"), devices(refusing)));
    EXPECT_EQ(portal_->notified(),
              join({control(frenchZ), control(frenchA), control(frenchZ), held(levelThree, 10), tap(3)}));
    keyboard_.reset();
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
  EXPECT_EQ(portal_->notified(), join({held(leftShift, keyA), tap(48), tap(57), tap(2),
                                       tap(keyEnter),  // the line break, once for CR LF
                                       tap(15), tap(44)}));
  EXPECT_EQ(clipboard_.saves, 0);
  EXPECT_EQ(clipboard_.writes, 0);

  // A character the portal does not take (by its symbol, where the layout
  // cannot be compiled), or one without a symbol, makes the answer false.
  portal_->clearNotified();
  layout_ = {QString(), QStringLiteral("no-such-layout"), QString(), QString()};
  portal_->refusedKeysyms = {0x77};
  EXPECT_FALSE(Injector::inject(QStringLiteral("ok weiter"), devices(refusing)));
  EXPECT_FALSE(Injector::inject(QString::fromUtf8("bell\x07"), devices(refusing)));
}

// The desktop drops every symbol its layout lacks and still answers yes,
// and looks for a symbol only as far as the first key that has it, on
// whatever level: each character goes by the key and level that print it in
// the layout in use, and the answer says whether that was all of it.
TEST_F(PortalTypingTest, OnlyWhatTheActiveLayoutCanTypeIsSentAndAnythingLeftOutMakesTheAnswerFalse) {
  grant();
  FakeAccessibility refusing;
  refusing.accepts = false;
  clipboard_.ownable = false;
  const auto named = [](const char* layout) { return KeyboardLayout{QString(), QString::fromLatin1(layout), QString(), QString()}; };
  constexpr int space = 57, euro = 435, lessGreater = 86, plusMinus = 118;
  constexpr int keyB = 48, keyE = 18, keyG = 34, keyH = 35, keyL = 38, keyO = 24, keyR = 19;
  struct Case {
    KeyboardLayout layout;
    QString text;
    bool every;
    std::vector<Notify> sent;
  };
  const std::vector<Case> cases{
      {named("us"), QStringLiteral("Hallo"), true, join({held(leftShift, keyH), tap(keyA), tap(keyL), tap(keyL), tap(keyO)})},
      {named("us"), QStringLiteral("ä"), false, {}},
      // The evdev keymaps give the euro sign a key of its own on every
      // layout; the German one has it with AltGr too.
      {named("us"), QStringLiteral("Grüße €"), false,
       join({held(leftShift, keyG), tap(keyR), tap(keyE), tap(space), tap(euro)})},
      {named("de"), QStringLiteral("Grüße €"), true,
       join({held(leftShift, keyG), tap(keyR), tap(26), tap(12), tap(keyE), tap(space), tap(euro)})},
      // No layout has the emoji; the combining accent is a dead key there, not a symbol.
      {named("de"), QStringLiteral("😀 e\u0301"), false, join({tap(space), tap(keyE)})},
      // Keys that hold these symbols on a level no press reaches come first
      // in the keymaps; the keys that print them plainly or with Shift type them.
      {named("fr"), QStringLiteral("$<>"), true, join({tap(27), tap(lessGreater), held(leftShift, lessGreater)})},
      {named("es"), QStringLiteral("<>¡¿"), true,
       join({tap(lessGreater), held(leftShift, lessGreater), tap(13), held(leftShift, 13)})},
      {named("it"), QStringLiteral("<>"), true, join({tap(lessGreater), held(leftShift, lessGreater)})},
      {named("se"), QStringLiteral("<>"), true, join({tap(lessGreater), held(leftShift, lessGreater)})},
      {named("ch"), QStringLiteral("<>"), true, join({tap(lessGreater), held(leftShift, lessGreater)})},
      {named("de"), QStringLiteral("°±"), true, join({held(leftShift, 41), tap(plusMinus)})},
      {named("gb"), QStringLiteral("£±"), true, join({held(leftShift, 4), tap(plusMinus)})},
      // DEL and the C1 controls are no characters to type, though XKB names
      // DEL as the Delete key; a layout that cannot be compiled leaves
      // nothing out by itself, and its characters go by their symbols.
      {named("us"), QStringLiteral("a\u007fb"), false, join({tap(keyA), tap(keyB)})},
      {named("no-such-layout"), QStringLiteral("a\u0085b\u009fc"), false, join({typed(0x61), typed(0x62), typed(0x63)})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout.layout.toStdString() + " " + c.text.toStdString());
    portal_->clearNotified();
    layout_ = c.layout;
    EXPECT_EQ(Injector::inject(c.text, devices(refusing)), c.every);
    EXPECT_EQ(portal_->notified(), c.sent);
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
  // German's dead circumflex left of 1, its acute and (with Shift) grave left of Backspace.
  constexpr int deadCircumflex = 41, deadAcute = 13, space = 57, keyE = 18;
  constexpr int levelThree = 84;  // <LVL3>
  struct Case {
    const char* layout;
    QString text;
    bool every;
    std::vector<Notify> sent;
  };
  const std::vector<Case> cases{
      {"de", QStringLiteral("^é`´ê"), true,
       join({tap(deadCircumflex), tap(space), tap(deadAcute), tap(keyE), held(leftShift, deadAcute), tap(space),
             tap(deadAcute), tap(deadAcute), tap(deadCircumflex), tap(keyE)})},
      // French has its own é, and ^ with AltGr.
      {"fr", QStringLiteral("^é"), true, join({held(levelThree, 10), tap(3)})},
      // The plain US layout has no dead keys.
      {"us", QStringLiteral("é^"), false, held(leftShift, 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    portal_->clearNotified();
    layout_ = {QString(), QString::fromLatin1(c.layout), QString(), QString()};
    EXPECT_EQ(Injector::inject(c.text, devices(refusing)), c.every);
    EXPECT_EQ(portal_->notified(), c.sent);
  }
}

TEST_F(PortalTypingTest, OnPlasmaKeysFollowTheLayoutTheRealKWinSwitchedTo) {
  HeadlessKwin kwin;
  const QString problem = kwin.start(bus_.address(), "[Layout]\nLayoutList=de,fr\nUse=true\n");
  if (problem == QLatin1String("kwin_wayland is not installed")) GTEST_SKIP() << problem.toStdString();
  ASSERT_TRUE(problem.isEmpty()) << problem.toStdString();
  followKwinsSwitch();
}

TEST_F(PortalTypingTest, OnPlasmaKeysFollowTheLayoutKWinsBusInterfaceSays) {
  FakeKwinLayouts kwin(bus_.address(), {QStringLiteral("de"), QStringLiteral("fr")});
  ASSERT_TRUE(kwin.publish());
  followKwinsSwitch();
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
