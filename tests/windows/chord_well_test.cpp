#include "windows/chord_well.h"

#include "platform/input/keyboard.h"

#include "tests/support/private_display.h"
#include "tests/support/spin.h"
#include "tests/support/x_keymap.h"
#include "tests/windows/window_fixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

namespace {

PrivateDisplay display;

// A window with the well and a title field, as the shortcut pages have them,
// and an application-wide Ctrl+Q like the menu's.
class ChordWellTest : public WindowFixture {
protected:
  void SetUp() override {
    WindowFixture::SetUp();
    well = new ChordWell(&window);
    field = new QLineEdit(&window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(well);
    layout->addWidget(field);
    well->onChord = [this](const KeyChord& chord) { chords << chord.storage() + "=" + well->text(); };
    auto* quit = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), &window);
    quit->setContext(Qt::ApplicationShortcut);
    QObject::connect(quit, &QShortcut::activated, [this] { ++quits; });
    window.resize(400, 120);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return window.isActiveWindow(); }));
  }

  void focus(QWidget* widget) {
    widget->setFocus();
    ASSERT_TRUE(spinUntil([&] { return widget->hasFocus(); }));
  }
  // One chord through the X server.
  static void press(quint16 code, unsigned flags) { ASSERT_TRUE(Keyboard::system().tap(code, flags)); }

  QWidget window;
  ChordWell* well = nullptr;
  QLineEdit* field = nullptr;
  QStringList chords;
  int quits = 0;
};

TEST_F(ChordWellTest, PromptsFollowTheFocus) {
  focus(field);
  well->showIdle();
  EXPECT_EQ(well->text(), "Hier klicken und die Tasten drücken.");
  QTest::mouseClick(well, Qt::LeftButton);
  EXPECT_TRUE(well->hasFocus());
  EXPECT_EQ(well->text(), "Jetzt die Tasten drücken.");
  focus(field);
  EXPECT_EQ(well->text(), "Jetzt die Tasten drücken.");  // losing the focus keeps it
  well->showIdle();
  EXPECT_EQ(well->text(), "Hier klicken und die Tasten drücken.");
  EXPECT_TRUE(well->prompting());
}

TEST_F(ChordWellTest, RealKeysAreRecordedBeforeAnyShortcut) {
  focus(well);
  struct Case {
    quint16 code;
    unsigned flags;
    QString storage;
  };
  const Case cases[] = {
      {8, Keyboard::command, "command+c"},
      {48, 0, "tab"},
      {48, Keyboard::shift, "shift+tab"},
      {96, Keyboard::option | Keyboard::control, "option+control+f5"},
      {36, 0, "return"},
      {53, 0, "escape"},
      {12, Keyboard::command, "command+q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storage.toStdString());
    chords.clear();
    press(c.code, c.flags);
    ASSERT_TRUE(spinUntil([&] { return !chords.isEmpty(); }))
        << "shortcuts run: " << quits << ", the window active: " << window.isActiveWindow()
        << ", the well shows: " << well->text().toStdString();
    // The label shows the chord before the owner hears of it.
    EXPECT_EQ(chords, QStringList{c.storage + "=" + KeyChord::parse(c.storage)->display()});
    EXPECT_TRUE(well->hasFocus());
  }
  EXPECT_EQ(quits, 0);
  EXPECT_FALSE(well->prompting());

  // Shift alone records nothing: the next chord is the only one heard.
  chords.clear();
  press(56, 0);
  press(9, Keyboard::command);
  ASSERT_TRUE(spinUntil([&] { return !chords.isEmpty(); }));
  EXPECT_EQ(chords, QStringList{"command+v=" + KeyChord::parse("command+v")->display()});
  // Clicking a well that shows a chord keeps the chord.
  const QString shown = well->text();
  QTest::mouseClick(well, Qt::LeftButton);
  EXPECT_EQ(well->text(), shown);

  // From the title field Ctrl+Q is the application's again.
  chords.clear();
  focus(field);
  press(12, Keyboard::command);
  ASSERT_TRUE(spinUntil([&] { return quits == 1; }));
  EXPECT_TRUE(chords.isEmpty());
}

// The well names a key by what the layout prints on it, so that playing the
// chord presses that key again.
TEST_F(ChordWellTest, RecordsTheLetterTheLayoutPrintsOnThePressedKey) {
  struct Case {
    QString layout;
    quint16 place;  // the ANSI place of the key pressed
    unsigned flags;
    QString storage;
  };
  const Case cases[] = {
      // German: Z is at Y's place, Y at Z's.
      {QStringLiteral("de"), 16, Keyboard::command, QStringLiteral("command+z")},
      {QStringLiteral("de"), 6, Keyboard::command, QStringLiteral("command+y")},
      {QStringLiteral("de"), 26, Keyboard::command | Keyboard::shift, QStringLiteral("command+shift+slash")},
      // French: A at Q's place.
      {QStringLiteral("fr"), 12, Keyboard::command, QStringLiteral("command+a")},
  };
  focus(well);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storage.toStdString());
    ASSERT_TRUE(XKeymap::set(c.layout));
    chords.clear();
    press(c.place, c.flags);
    ASSERT_TRUE(spinUntil([&] { return !chords.isEmpty(); }));
    EXPECT_EQ(chords, QStringList{c.storage + "=" + KeyChord::parse(c.storage)->display()});
  }
  EXPECT_EQ(well->text(), QStringLiteral("⌘A"));
  ASSERT_TRUE(XKeymap::set(QStringLiteral("us")));
}

TEST_F(ChordWellTest, AKeyWithoutANameChangesNothing) {
  focus(well);
  press(8, Keyboard::command);
  ASSERT_TRUE(spinUntil([&] { return !chords.isEmpty(); }));
  chords.clear();
  const QString shown = well->text();
  QKeyEvent unnamed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, 250, 0, 0);
  QApplication::sendEvent(well, &unnamed);
  EXPECT_TRUE(unnamed.isAccepted());
  EXPECT_TRUE(chords.isEmpty());
  EXPECT_EQ(well->text(), shown);
}

}  // namespace
