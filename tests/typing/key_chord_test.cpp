#include "tests/fakes/fake_accessibility.h"
#include "tests/fakes/fake_keyboard.h"
#include "platform/input/key_positions.h"
#include "typing/key_chord.h"
#include "typing/key_table.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <set>

namespace {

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
    EXPECT_EQ(name, name.toLower());
    EXPECT_FALSE(KeyTable::isModifier(code)) << name.toStdString();
    names.insert(name);
    codes.insert(code);
    EXPECT_EQ(KeyTable::name(code), name);
  }
  EXPECT_EQ(names.size(), 69u);
  EXPECT_EQ(codes.size(), 69u);
  for (const auto& [name, code] : {std::pair{"a", 0}, {"v", 9}, {"5", 23}, {"6", 22}, {"grave", 50},
                                   {"forwarddelete", 117}, {"up", 126}, {"f1", 122}, {"f12", 111}})
    EXPECT_EQ(KeyTable::code(QString::fromLatin1(name)), code) << name;
}

TEST(KeyTableTest, EveryKeyHasItsOwnPlaceOnTheKeyboard) {
  std::set<unsigned> places;
  for (const auto& [name, code] : KeyTable::entries()) {
    const std::optional<unsigned> place = KeyPositions::xKeyCode(code);
    ASSERT_TRUE(place) << name.toStdString();
    EXPECT_EQ(KeyPositions::ansiCode(*place), code) << name.toStdString();
    places.insert(*place);
  }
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
    EXPECT_EQ(KeyChord::parse(c.chord.storage()), c.chord) << c.storage;
  }
}

TEST(KeyChordTest, ParsingTakesModifiersAnywhereAndTheKeyLast) {
  EXPECT_EQ(KeyChord::parse(QStringLiteral("shift+command+k")), KeyChord::parse(QStringLiteral("command+shift+k")));
  EXPECT_EQ(KeyChord::parse(QStringLiteral("shift+command+k"))->storage(), QStringLiteral("command+shift+k"));
  EXPECT_EQ(KeyChord::parse(QStringLiteral("command++k")), chord(true, false, false, false, "k"));
  EXPECT_EQ(KeyChord::parse(QStringLiteral("k")), chord(false, false, false, false, "k"));
  EXPECT_EQ(KeyChord::parse(QStringLiteral("cmd+k")), chord(false, false, false, false, "k"));
  EXPECT_EQ(KeyChord::parse(QStringLiteral("Command+k")), chord(false, false, false, false, "k"));
  for (const char* bad : {"", "+", "command", "shift", "command+K", "Command+K", "command+k+shift", "k ", "F5"})
    EXPECT_FALSE(KeyChord::parse(QString::fromLatin1(bad))) << bad;
}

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
  EXPECT_FALSE(KeyChord::capture(keyEvent(QEvent::KeyRelease, 24, Qt::ControlModifier)));
}

TEST(KeyChordTest, PlayPressesTheChordOnlyWhenTrusted) {
  FakeAccessibility access;
  FakeKeyboard keyboard;
  EXPECT_TRUE(KeyChord::play(QStringLiteral("/usr/share/applications/x.desktop"), QStringLiteral("command+shift+k"),
                             access, keyboard));
  EXPECT_TRUE(KeyChord::play({}, QStringLiteral("option+control+f5"), access, keyboard));
  EXPECT_FALSE(KeyChord::play({}, QStringLiteral("command+K"), access, keyboard));
  EXPECT_EQ(keyboard.taps, (std::vector<FakeKeyboard::Tap>{{40, Keyboard::command | Keyboard::shift},
                                                          {96, Keyboard::option | Keyboard::control}}));
  access.isTrusted = false;
  EXPECT_FALSE(KeyChord::play({}, QStringLiteral("k"), access, keyboard));
  EXPECT_EQ(keyboard.taps.size(), 2u);
}

}  // namespace
