/*
 * Follows shortcut keys from the key table through their stored and shown forms to being captured
 * and pressed. A chord is four modifier flags and a key named in the table; capture() makes one
 * from a Qt key event, storage() and parse() carry it as text, and play() parses that text and
 * taps the key. Two numberings meet here: events carry X key codes, while chords and taps use the
 * table's codes, and KeyPositions translates between them. With a layout on the keyboard, names
 * follow what its keys print; without one they follow the keys' places.
 */
#include "tests/fakes/fake_accessibility.h"
#include "tests/fakes/fake_keyboard.h"
#include "platform/input/key_positions.h"
#include "platform/input/xkb_keymap.h"
#include "typing/key_chord.h"
#include "typing/key_table.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <optional>
#include <set>

namespace {

// Takes the flags as command, shift, option, control, which is not the order of the stored form. A
// token the table lacks makes value() throw, so a mistyped case fails instead of comparing a wrong
// key.
KeyChord chord(bool command, bool shift, bool option, bool control, const char* token) {
  const QString name = QString::fromLatin1(token);
  return {command, shift, option, control, KeyTable::code(name).value(), name};
}

TEST(KeyTableTest, HoldsSixtyNineUniqueLowerCaseNamesAndCodes) {
  const auto& entries = KeyTable::entries();
  ASSERT_EQ(entries.size(), 69u);
  std::set<QString> names;
  std::set<quint16> codes;
  for (const auto& [name, code] : entries) {
    // Parsing is case-sensitive ("command+K" is refused), so a name with a capital here would
    // change what can be stored.
    EXPECT_EQ(name, name.toLower());
    // Modifiers stay out of the table, which is why a chord cannot end in one.
    EXPECT_FALSE(KeyTable::isModifier(code)) << name.toStdString();
    names.insert(name);
    codes.insert(code);
    EXPECT_EQ(KeyTable::name(code), name);
  }
  // Sets drop duplicates, so 69 of each means that no name and no code occurs twice.
  EXPECT_EQ(names.size(), 69u);
  EXPECT_EQ(codes.size(), 69u);
  // The codes follow no order of letters or digits: 5 is 23 while 6 is 22, so they have to be
  // looked up, not computed.
  for (const auto& [name, code] : {std::pair{"a", 0}, {"v", 9}, {"5", 23}, {"6", 22}, {"grave", 50},
                                   {"forwarddelete", 117}, {"up", 126}, {"f1", 122}, {"f12", 111}})
    EXPECT_EQ(KeyTable::code(QString::fromLatin1(name)), code) << name;
}

TEST(KeyTableTest, EveryKeyHasItsOwnPlaceOnTheKeyboard) {
  std::set<unsigned> places;
  for (const auto& [name, code] : KeyTable::entries()) {
    const std::optional<unsigned> place = KeyPositions::xKeyCode(code);
    ASSERT_TRUE(place) << name.toStdString();
    // There and back again: the X key code of a name must lead to the same table code, since
    // capturing uses one direction and checking a tap the other.
    EXPECT_EQ(KeyPositions::ansiCode(*place), code) << name.toStdString();
    places.insert(*place);
  }
  // As many places as entries: two names on one X key would make the set smaller.
  EXPECT_EQ(places.size(), KeyTable::entries().size());
  // X key codes of a few keys on the evdev keymap every X server here uses.
  for (const auto& [name, x] : {std::pair{"a", 38u}, {"q", 24u}, {"return", 36u}, {"f5", 71u}, {"left", 113u}})
    EXPECT_EQ(KeyPositions::xKeyCode(KeyTable::code(QString::fromLatin1(name)).value()), x) << name;
}

struct StorageCase {
  KeyChord chord;
  const char* storage;
  const char16_t* display;
};

TEST(KeyChordTest, StorageAndDisplayForms) {
  // The two forms order the modifiers differently. With all four held, Left is stored as
  // "command+option+control+shift+left" and shown as ⌃⌥⇧⌘←. Keys without a sign or word of their
  // own show their name in capitals, as SEMICOLON does.
  const StorageCase cases[] = {
      {chord(false, true, false, false, "a"), "shift+a", u"⇧A"},
      {chord(true, true, false, false, "k"), "command+shift+k", u"⇧⌘K"},
      {chord(false, false, false, false, "f5"), "f5", u"F5"},
      {chord(true, true, true, true, "left"), "command+option+control+shift+left", u"⌃⌥⇧⌘←"},
      {chord(false, false, true, true, "delete"), "option+control+delete", u"⌃⌥Löschen"},
      {chord(false, false, false, true, "escape"), "control+escape", u"⌃esc"},
      {chord(false, false, false, false, "space"), "space", u"Leertaste"},
      {chord(false, false, false, false, "forwarddelete"), "forwarddelete", u"Entf"},
      {chord(false, false, false, false, "semicolon"), "semicolon", u"SEMICOLON"},
      {chord(false, false, false, false, "bracketleft"), "bracketleft", u"BRACKETLEFT"},
      {chord(true, false, false, false, "return"), "command+return", u"⌘↩"},
      {chord(false, false, false, false, "tab"), "tab", u"⇥"},
      {chord(false, false, false, false, "1"), "1", u"1"},
  };
  for (const StorageCase& c : cases) {
    EXPECT_EQ(c.chord.storage(), QString::fromLatin1(c.storage));
    EXPECT_EQ(c.chord.display(), QString::fromUtf16(c.display)) << c.storage;
    // What is stored must read back as an equal chord, or a saved shortcut would change when it is
    // loaded.
    EXPECT_EQ(KeyChord::parse(c.chord.storage()), c.chord) << c.storage;
  }
}

TEST(KeyChordTest, ParsingTakesModifiersAnywhereAndTheKeyLast) {
  // The order of the modifiers is free on input, but storage() writes them in its fixed order, so
  // equal chords have equal texts.
  EXPECT_EQ(KeyChord::parse(QStringLiteral("shift+command+k")), KeyChord::parse(QStringLiteral("command+shift+k")));
  EXPECT_EQ(KeyChord::parse(QStringLiteral("shift+command+k"))->storage(), QStringLiteral("command+shift+k"));
  // An empty part between two plus signs counts for nothing.
  EXPECT_EQ(KeyChord::parse(QStringLiteral("command++k")), chord(true, false, false, false, "k"));
  EXPECT_EQ(KeyChord::parse(QStringLiteral("k")), chord(false, false, false, false, "k"));
  // A part before the key that is no known modifier is dropped rather than refused: "cmd+k" and
  // "Command+k" both give plain k.
  EXPECT_EQ(KeyChord::parse(QStringLiteral("cmd+k")), chord(false, false, false, false, "k"));
  EXPECT_EQ(KeyChord::parse(QStringLiteral("Command+k")), chord(false, false, false, false, "k"));
  // The last part must be a key of the table, spelled exactly. So "command+k+shift" fails although
  // it contains a key, and "k " fails for its space.
  for (const char* bad : {"", "+", "command", "shift", "command+K", "Command+K", "command+k+shift", "k ", "F5"})
    EXPECT_FALSE(KeyChord::parse(QString::fromLatin1(bad))) << bad;
}

// The Qt key is always unknown, so capture() can only go by the native scan code, which carries
// the X key code. The two zeros are the native virtual key and the native modifiers.
QKeyEvent keyEvent(QEvent::Type type, unsigned xKeyCode, Qt::KeyboardModifiers modifiers) {
  return QKeyEvent(type, Qt::Key_unknown, modifiers, xKeyCode, 0, 0);
}

TEST(KeyChordTest, CaptureMapsTheKeyPlaceAndQtModifiers) {
  // X key codes are the Linux input codes plus 8: Q is 16, F5 63, Left 105.
  EXPECT_EQ(KeyChord::capture(keyEvent(QEvent::KeyPress, 24, Qt::ControlModifier)),
            chord(true, false, false, false, "q"));
  EXPECT_EQ(KeyChord::capture(keyEvent(QEvent::KeyPress, 71, Qt::NoModifier)),
            chord(false, false, false, false, "f5"));
  EXPECT_EQ(KeyChord::capture(keyEvent(QEvent::KeyPress, 113,
                                       Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ControlModifier)),
            chord(true, true, true, true, "left"));
  // Modifier keys alone (left Shift, left Ctrl, Super, Alt), unknown keys and releases give nothing.
  for (unsigned modifier : {50u, 37u, 133u, 64u, 105u, 62u})
    EXPECT_FALSE(KeyChord::capture(keyEvent(QEvent::KeyPress, modifier, Qt::ShiftModifier))) << modifier;
  EXPECT_FALSE(KeyChord::capture(keyEvent(QEvent::KeyPress, 0, Qt::NoModifier)));
  // The same key and modifier as in the first check; only the event type differs.
  EXPECT_FALSE(KeyChord::capture(keyEvent(QEvent::KeyRelease, 24, Qt::ControlModifier)));
}

TEST(KeyChordTest, PlayPressesTheChordOnlyWhenTrusted) {
  FakeAccessibility access;
  FakeKeyboard keyboard;
  // The key is pressed alike with a desktop file named and, in the next call, with none.
  EXPECT_TRUE(KeyChord::play(QStringLiteral("/usr/share/applications/x.desktop"), QStringLiteral("command+shift+k"),
                             access, keyboard));
  EXPECT_TRUE(KeyChord::play({}, QStringLiteral("option+control+f5"), access, keyboard));
  // A text that does not parse answers false and leaves no tap, as the list of exactly two taps
  // below confirms.
  EXPECT_FALSE(KeyChord::play({}, QStringLiteral("command+K"), access, keyboard));
  EXPECT_EQ(keyboard.taps, (std::vector<FakeKeyboard::Tap>{{40, Keyboard::command | Keyboard::shift},
                                                          {96, Keyboard::option | Keyboard::control}}));
  access.isTrusted = false;
  EXPECT_FALSE(KeyChord::play({}, QStringLiteral("k"), access, keyboard));
  // Still the two taps from before: without the permission even a valid chord presses nothing.
  EXPECT_EQ(keyboard.taps.size(), 2u);
}

// The real keymaps of the layouts (xkb-data, compiled by xkbcommon): what
// each key prints on them.
std::optional<LayoutKeys> layoutKeys(const char* layout, const char* variant = "") {
  const auto keymap = XkbKeymap::compile({QString(), QString::fromLatin1(layout), QString::fromLatin1(variant), QString()});
  // Handed on as no value so that the tests can stop there. A keyboard without a layout goes by
  // places, and some cases would then pass without testing any layout.
  if (!keymap) return std::nullopt;
  return keymap->keys();
}

struct PlayCase {
  const char* layout;
  const char* variant;
  const char* storage;
  FakeKeyboard::Tap pressed;  // by the ANSI code of the key's place
};

TEST(KeyChordTest, PlayPressesTheKeyThatPrintsTheNameOnTheLayoutInUse) {
  constexpr unsigned command = Keyboard::command, shift = Keyboard::shift;
  // The tap may need more modifiers than the chord names. On German "command+slash" presses place
  // 26, the 7, with Shift added, because the slash is printed only there; "command+shift+slash"
  // would not need the addition.
  const PlayCase cases[] = {
      {"us", "", "command+shift+k", {40, command | shift}},
      // German: Z and Y change places; the slash is Shift+7, the bracket AltGr+8.
      {"de", "", "command+z", {16, command}},
      {"de", "", "command+y", {6, command}},
      {"de", "", "command+shift+z", {16, command | shift}},
      {"de", "", "command+slash", {26, command | shift}},
      {"de", "", "command+bracketleft", {28, command | FakeKeyboard::altGr}},
      {"de", "", "return", {36, 0}},
      // French: A on Q's place, Z on W's, M right of L, the digits with Shift.
      {"fr", "", "command+a", {12, command}},
      {"fr", "", "command+z", {13, command}},
      {"fr", "", "command+m", {41, command}},
      {"fr", "", "command+1", {18, command | shift}},
      {"us", "dvorak", "command+z", {44, command}},
      // No Latin letters on a Russian layout: the key at Z's place.
      {"ru", "", "command+z", {6, command}},
      {"ru", "", "f5", {96, 0}},
  };
  for (const PlayCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.variant + " " + c.storage);
    // Fresh fakes for each case, so the one expected tap is the whole list.
    FakeAccessibility access;
    FakeKeyboard keyboard;
    keyboard.layout = layoutKeys(c.layout, c.variant);
    ASSERT_TRUE(keyboard.layout);
    EXPECT_TRUE(KeyChord::play({}, QString::fromLatin1(c.storage), access, keyboard));
    EXPECT_EQ(keyboard.taps, std::vector<FakeKeyboard::Tap>{c.pressed});
  }
}

struct CaptureCase {
  const char* layout;
  unsigned xKeyCode;
  Qt::KeyboardModifiers held;
  const char* storage;  // none: the key has no name on this layout
};

TEST(KeyChordTest, CaptureNamesTheKeyByWhatTheLayoutPrintsAndPlayingPressesItAgain) {
  // The name depends on the level the held keys reach. On German, X key 16 with Ctrl prints 7 and
  // gives "command+7"; with Shift as well it prints the slash and gives "command+shift+slash", in
  // which Shift stays part of the chord.
  const CaptureCase cases[] = {
      {"us", 24, Qt::ControlModifier, "command+q"},
      {"us", 61, Qt::ControlModifier | Qt::ShiftModifier, "command+shift+slash"},
      // German: the key at Y's place prints Z, the one at Z's place Y.
      {"de", 29, Qt::ControlModifier, "command+z"},
      {"de", 52, Qt::ControlModifier, "command+y"},
      {"de", 29, Qt::ControlModifier | Qt::ShiftModifier, "command+shift+z"},
      {"de", 16, Qt::ControlModifier, "command+7"},
      {"de", 16, Qt::ControlModifier | Qt::ShiftModifier, "command+shift+slash"},
      {"de", 36, Qt::NoModifier, "return"},
      // Ü has no name, and the place's name is a key of its own there (AltGr+8).
      {"de", 34, Qt::ControlModifier, nullptr},
      // The dead circumflex has no name, and German has no grave of its own.
      {"de", 49, Qt::NoModifier, "grave"},
      {"fr", 24, Qt::ControlModifier, "command+a"},
      {"fr", 10, Qt::ControlModifier | Qt::ShiftModifier, "command+shift+1"},
      // & has no name, and 1 is there with Shift only.
      {"fr", 10, Qt::ControlModifier, nullptr},
      {"ru", 52, Qt::ControlModifier, "command+z"},
      {"ru", 50, Qt::ShiftModifier, nullptr},  // Shift alone
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + std::to_string(c.xKeyCode));
    FakeKeyboard keyboard;
    keyboard.layout = layoutKeys(c.layout);
    ASSERT_TRUE(keyboard.layout);
    // The keyboard is passed in for its layout; without it the key would be named by its place.
    const std::optional<KeyChord> captured = KeyChord::capture(keyEvent(QEvent::KeyPress, c.xKeyCode, c.held), keyboard);
    if (!c.storage) {
      // The message is only evaluated when the check fails, and then there is a chord to print.
      EXPECT_FALSE(captured) << captured->storage().toStdString();
      // Without a chord there is nothing to store or to play back.
      continue;
    }
    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->storage(), QString::fromLatin1(c.storage));
    EXPECT_EQ(KeyChord::parse(captured->storage()), captured);
    // Played back, the same key with the same modifiers.
    FakeAccessibility access;
    // Played on the keyboard that gave the layout for the capture, so both directions use the same
    // keymap.
    ASSERT_TRUE(KeyChord::play({}, captured->storage(), access, keyboard));
    // The expected flags come from what was held, not from the stored text, so a Shift lost or
    // doubled on the way would show. Ctrl and Shift suffice, as no case holds another modifier.
    unsigned flags = 0;
    if (c.held.testFlag(Qt::ControlModifier)) flags |= Keyboard::command;
    if (c.held.testFlag(Qt::ShiftModifier)) flags |= Keyboard::shift;
    // The event had an X key code, the tap records the table's code, hence the translation. On
    // French, X key 24 is captured as "command+a" and must be tapped as 12, the place where A is
    // printed.
    EXPECT_EQ(keyboard.taps, (std::vector<FakeKeyboard::Tap>{{KeyPositions::ansiCode(c.xKeyCode).value(), flags}}));
  }
}

// Where the layout cannot be read, keys go by their places as before.
TEST(KeyChordTest, WithoutALayoutKeysGoByTheirPlaces) {
  FakeAccessibility access;
  FakeKeyboard keyboard;
  // No layout is set on this keyboard, so Z is pressed at its own place, 6.
  EXPECT_TRUE(KeyChord::play({}, QStringLiteral("command+z"), access, keyboard));
  EXPECT_EQ(keyboard.taps, (std::vector<FakeKeyboard::Tap>{{6, Keyboard::command}}));
  // X key 52 is Z's place. The German layout above names the same key y; without a layout it keeps
  // the name z.
  EXPECT_EQ(KeyChord::capture(keyEvent(QEvent::KeyPress, 52, Qt::ControlModifier), keyboard),
            chord(true, false, false, false, "z"));
}

}  // namespace
