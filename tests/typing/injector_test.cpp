/*
 * Types texts through the injector into fakes and checks which keys, clipboard writes and pauses
 * come of it. A text is cut into key tokens and the pieces between them. A token presses its key;
 * a piece is offered to the focused element first and, if refused, goes through the clipboard and
 * the paste shortcut. The user's clipboard is saved before the first paste and has to be back
 * afterwards, also when a step fails. Each test sets the fakes' answers before injecting.
 */
#include "tests/fakes/fake_accessibility.h"
#include "tests/fakes/fake_clipboard.h"
#include "tests/fakes/fake_keyboard.h"
#include "platform/input/xkb_keymap.h"
#include "typing/injector.h"

#include <gtest/gtest.h>

namespace {

using Tap = FakeKeyboard::Tap;

class InjectorTest : public testing::Test {
protected:
  // Pauses are recorded instead of waited for, which keeps the tests fast and lets them compare
  // the order of the waits.
  bool inject(const QString& text) {
    return Injector::inject(text, {access_, keyboard_, clipboard_, [this](int ms) { pauses_.push_back(ms); }});
  }
  // Two formats, neither of them plain text, so that a restore which brings back only the text is
  // noticed.
  void holdImageAndText() {
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    clipboard_.held = {{{QStringLiteral("text/html"), "<b>mine</b>"}}, image};
  }

  FakeAccessibility access_;
  FakeKeyboard keyboard_;
  FakeClipboard clipboard_;
  // Milliseconds, in the order the injector asked for them.
  std::vector<int> pauses_;
};

TEST_F(InjectorTest, WithoutThePermissionNothingHappensEvenForAnEmptyText) {
  access_.isTrusted = false;
  // The permission comes before the look at the text: the empty text that succeeds in the next
  // test answers false here.
  EXPECT_FALSE(inject(QString()));
  EXPECT_FALSE(inject(QStringLiteral("a{ENTER}")));
  EXPECT_TRUE(keyboard_.taps.empty());
  // Counts cannot be negative, so a sum of 0 means that each of them is 0.
  EXPECT_EQ(clipboard_.saves + clipboard_.writes + access_.asked, 0);
}

TEST_F(InjectorTest, AnEmptyTextTouchesNothing) {
  EXPECT_TRUE(inject(QString()));
  EXPECT_TRUE(keyboard_.taps.empty());
  EXPECT_EQ(clipboard_.saves + clipboard_.writes, 0);
}

TEST_F(InjectorTest, KeyTokensPressTheirKeysAndPause) {
  // Token names are taken in either letter case, and ESC and ESCAPE press the same key. {CTRL+Ä}
  // names no key: it presses nothing, yet it is neither typed as text nor a failure.
  EXPECT_TRUE(inject(QStringLiteral("{ENTER}{TAB}{ESC}{ESCAPE}{F5}{f12}{CTRL+C}{ctrl+v}{CTRL+Z}{CTRL+Ä}")));
  EXPECT_EQ(keyboard_.taps, (std::vector<Tap>{{36, 0}, {48, 0}, {53, 0}, {53, 0}, {96, 0}, {111, 0},
                                              {8, Keyboard::command}, {9, Keyboard::command},
                                              {6, Keyboard::command}}));
  // Parentheses, not braces: ten pauses of 60, one for each token, including the one that pressed
  // nothing.
  EXPECT_EQ(pauses_, std::vector<int>(10, 60));
  EXPECT_EQ(clipboard_.saves + clipboard_.writes, 0);
}

// Letters go by the key that prints them on the layout in use (the real
// keymaps, compiled by xkbcommon), the other keys by their places.
TEST_F(InjectorTest, ControlLettersPressTheKeyThatPrintsTheLetter) {
  struct Case {
    const char* layout;
    QString text;
    std::vector<Tap> taps;
  };
  // The codes name places on the keyboard. {CTRL+Z} is place 16 on German and 13 on French, where
  // Z is printed, but 6 on Russian, which has no Latin Z and falls back to Z's own place. Enter,
  // Tab and F5 stay where they are on each layout.
  const Case cases[] = {
      {"de", QStringLiteral("{CTRL+Z}{CTRL+Y}{ENTER}{F5}"),
       {{16, Keyboard::command}, {6, Keyboard::command}, {36, 0}, {96, 0}}},
      {"fr", QStringLiteral("{CTRL+A}{CTRL+Z}{CTRL+M}{CTRL+W}{CTRL+Q}"),
       {{12, Keyboard::command}, {13, Keyboard::command}, {41, Keyboard::command}, {6, Keyboard::command},
        {0, Keyboard::command}}},
      {"ru", QStringLiteral("{CTRL+Z}{TAB}"), {{6, Keyboard::command}, {48, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.layout);
    const auto keymap = XkbKeymap::compile({QString(), QString::fromLatin1(c.layout), QString(), QString()});
    ASSERT_TRUE(keymap);
    keyboard_.layout = keymap->keys();
    // The fixture's keyboard serves all the cases, so the taps of the previous layout have to go
    // first.
    keyboard_.taps.clear();
    EXPECT_TRUE(inject(c.text));
    EXPECT_EQ(keyboard_.taps, c.taps);
  }
}

TEST_F(InjectorTest, TextGoesStraightIntoTheFocusedElement) {
  EXPECT_TRUE(inject(QStringLiteral("Hallo{ENTER}Welt")));
  EXPECT_EQ(access_.inserted, (QStringList{QStringLiteral("Hallo"), QStringLiteral("Welt")}));
  EXPECT_EQ(keyboard_.taps, (std::vector<Tap>{{36, 0}}));
  // The only pause is the one after Enter; text that the element takes directly needs none.
  EXPECT_EQ(pauses_, std::vector<int>{60});
  EXPECT_EQ(clipboard_.saves + clipboard_.writes, 0);
}

TEST_F(InjectorTest, RefusedTextIsPastedAndEveryFormatOfTheClipboardComesBack) {
  holdImageAndText();
  const Clipboard::Contents before = clipboard_.held;
  access_.accepts = false;
  QStringList pasted;
  // The clipboard is read at the moment of the press, since the user's contents are back by the
  // time inject() returns. The command flag tells a paste from the Tab between the two pieces.
  keyboard_.onTap = [&] {
    if (keyboard_.taps.back().flags & Keyboard::command) pasted << clipboard_.text();
  };
  EXPECT_TRUE(inject(QStringLiteral("eins{TAB}zwei")));
  EXPECT_EQ(pasted, (QStringList{QStringLiteral("eins"), QStringLiteral("zwei")}));
  EXPECT_EQ(access_.asked, 2);  // the direct route is tried afresh for every piece
  // 300 after "eins", 60 after the Tab, 300 after "zwei" and a single 120 at the end.
  EXPECT_EQ(pauses_, (std::vector<int>{300, 60, 300, 120}));
  // One save for two pastes: at the second one the clipboard holds "eins", and saving again would
  // lose the user's contents.
  EXPECT_EQ(clipboard_.saves, 1);
  EXPECT_EQ(clipboard_.held.formats, before.formats);
  EXPECT_EQ(clipboard_.held.image, before.image);
}

TEST_F(InjectorTest, ATerminalGetsThePasteWithShift) {
  access_.accepts = false;
  access_.terminal = true;
  EXPECT_TRUE(inject(QStringLiteral("ls -l{ENTER}")));
  // Shift belongs to the paste alone; the Enter after it is pressed plain.
  EXPECT_EQ(keyboard_.taps, (std::vector<Tap>{{9, Keyboard::command | Keyboard::shift}, {36, 0}}));
}

// The paste shortcut goes by the key that prints v, as {CTRL+V} does: on
// Dvorak the key at the place of the period, on Cyrillic and Greek layouts
// (which have no v) the key at V's place.
TEST_F(InjectorTest, ThePastePressesTheKeyThatPrintsVOrElseVsPlace) {
  access_.accepts = false;
  struct Case {
    const char* layout;
    const char* variant;
    bool terminal;
    Tap paste;
  };
  // Shift for a terminal is added to whichever key was found: on Dvorak place 47 with command, in
  // a terminal the same place with command and Shift.
  const Case cases[] = {
      {"us", "", false, {9, Keyboard::command}},
      {"us", "dvorak", false, {47, Keyboard::command}},
      {"us", "dvorak", true, {47, Keyboard::command | Keyboard::shift}},
      {"ru", "", false, {9, Keyboard::command}},
      {"ru", "", true, {9, Keyboard::command | Keyboard::shift}},
      {"gr", "", false, {9, Keyboard::command}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.variant + (c.terminal ? " terminal" : ""));
    const auto keymap = XkbKeymap::compile({QString(), QString::fromLatin1(c.layout), QString::fromLatin1(c.variant), QString()});
    ASSERT_TRUE(keymap);
    keyboard_.layout = keymap->keys();
    keyboard_.taps.clear();
    access_.terminal = c.terminal;
    // The text travels through the clipboard, so it need not be printable on the layout under
    // test; only the shortcut depends on it.
    EXPECT_TRUE(inject(QStringLiteral("привет")));
    EXPECT_EQ(keyboard_.taps, std::vector<Tap>{c.paste});
  }
}

// A paste whose shortcut could not be pressed pasted nothing: the answer says
// so, the rest is not typed and the user's clipboard comes back.
TEST_F(InjectorTest, APasteThatCannotBePressedAnswersFalseAndRestoresTheClipboard) {
  holdImageAndText();
  const Clipboard::Contents before = clipboard_.held;
  access_.accepts = false;
  keyboard_.refuses = true;
  EXPECT_FALSE(inject(QStringLiteral("eins{ENTER}zwei")));
  // Writing "zwei" as well would make it three, so this also shows that the injector stopped at
  // the failed paste.
  EXPECT_EQ(clipboard_.writes, 2);  // the first text, then the user's contents again
  EXPECT_EQ(clipboard_.held.formats, before.formats);
  EXPECT_EQ(clipboard_.held.image, before.image);
}

TEST_F(InjectorTest, AnEmptyClipboardIsEmptyAgainAfterAPaste) {
  access_.accepts = false;
  EXPECT_TRUE(inject(QStringLiteral("x")));
  // Restoring an empty clipboard means clearing it; otherwise the pasted "x" would stay behind.
  EXPECT_TRUE(clipboard_.held.empty());
}

TEST_F(InjectorTest, ARefusedClipboardStopsTypingAndStillRestoresTheContents) {
  holdImageAndText();
  const Clipboard::Contents before = clipboard_.held;
  access_.accepts = false;
  clipboard_.refuses = true;
  EXPECT_FALSE(inject(QStringLiteral("a{ENTER}b")));
  // Pressing the shortcut after a refused write would paste the user's own contents into the text,
  // so no key may be pressed at all.
  EXPECT_TRUE(keyboard_.taps.empty());
  EXPECT_EQ(clipboard_.held.formats, before.formats);
  EXPECT_EQ(clipboard_.held.image, before.image);
}

TEST_F(InjectorTest, OnlyTheSecondPieceNeedsThePaste) {
  int calls = 0;
  // Takes the first piece and refuses each later one. The counter lives outside and is raised
  // after the comparison, so only the call that finds 0 succeeds.
  struct Once final : Accessibility {
    int* calls;
    explicit Once(int* c) : calls(c) {}
    bool trusted() override { return true; }
    bool replaceSelection(const QString&) override { return (*calls)++ == 0; }
  } once(&calls);
  // Called directly because inject() of the fixture would pass its own accessibility fake.
  EXPECT_TRUE(Injector::inject(QStringLiteral("a{F1}b"), {once, keyboard_, clipboard_, [](int) {}}));
  // "a" leaves no tap, F1 is 122, and 9 with command is the paste of "b".
  EXPECT_EQ(keyboard_.taps, (std::vector<Tap>{{122, 0}, {9, Keyboard::command}}));
  EXPECT_EQ(clipboard_.saves, 1);
}

}  // namespace
