// Typing, chords and the pointer through the real X server (a private one),
// the AT-SPI bus and the clipboard, into windows of this test program.
#include "platform/input/accessibility.h"
#include "platform/input/clipboard.h"
#include "platform/input/mouse.h"
#include "tests/support/private_display.h"
#include "tests/support/spin.h"
#include "typing/desk_macro.h"
#include "typing/injector.h"
#include "typing/key_chord.h"
#include "typing/pointer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// At namespace scope, so the display is set up before the tests run and lasts until the program
// exits.
PrivateDisplay display;

// A line edit named "plain" shows no text interfaces to the accessibility
// bus, as many applications do: typing must fall back to pasting.
QAccessibleInterface* plainFactory(const QString& key, QObject* object) {
  if (key == QLatin1String("QLineEdit") && object && object->objectName() == QLatin1String("plain"))
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::EditableText);
  // Null passes the object on to Qt's other factories, so the remaining widgets, "plain" ones
  // aside, keep their usual interfaces.
  return nullptr;
}

// Records the key presses and mouse presses it receives; keeps Tab to itself.
class Recorder final : public QWidget {
public:
  Recorder() { setFocusPolicy(Qt::StrongFocus); }
  struct Key {
    int key;
    Qt::KeyboardModifiers modifiers;
    // What KeyChord::capture makes of the same event, kept so that a test can compare it with the
    // chord it played. May be empty.
    std::optional<KeyChord> chord;
  };
  std::vector<Key> keys;
  std::vector<std::pair<Qt::MouseButton, QPoint>> presses;
  std::vector<Qt::MouseButton> releases;

protected:
  // QWidget asks this about Tab before it calls keyPressEvent; false means the focus did not move,
  // and the key press is delivered and recorded.
  bool focusNextPrevChild(bool) override { return false; }
  void keyPressEvent(QKeyEvent* event) override {
    // Presses of the modifiers themselves are skipped, so a chord such as {CTRL+A} leaves one
    // entry and the tests can compare exact counts. The modifiers held still show in the entry of
    // the main key.
    if (event->key() == Qt::Key_Control || event->key() == Qt::Key_Shift || event->key() == Qt::Key_Alt ||
        event->key() == Qt::Key_Meta || event->key() == Qt::Key_Super_L)
      return;
    keys.push_back({event->key(), event->modifiers(), KeyChord::capture(*event)});
  }
  void mousePressEvent(QMouseEvent* event) override {
    // Global coordinates, because the tests compare them with Mouse::position().
    presses.emplace_back(event->button(), event->globalPosition().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent* event) override { releases.push_back(event->button()); }
};

// Gives each test a fresh top-level window. The widgets a test creates are children of window_,
// which deletes them, so tests hold plain pointers to them. The input goes to whatever has the
// focus, so show() has to succeed before anything is typed.
class TypingDesktopTest : public testing::Test {
protected:
  static void SetUpTestSuite() { QAccessible::installFactory(plainFactory); }

  void show(QWidget* focus) {
    window_.resize(600, 300);
    window_.show();
    window_.activateWindow();
    focus->setFocus();
    // Activation goes through the X server and arrives later as an event, so input sent before
    // this wait could miss the widget. ASSERT_TRUE needs a function that returns void, which is
    // why showRecorder calls show() instead of doing this itself.
    ASSERT_TRUE(spinUntil([&] { return window_.isActiveWindow() && focus->hasFocus(); }));
  }

  Recorder* showRecorder() {
    auto* recorder = new Recorder;
    // Must come before show(): setParent hides a widget, and showing the window then shows its
    // children with it.
    recorder->setParent(&window_);
    recorder->resize(600, 300);
    show(recorder);
    return recorder;
  }

  QWidget window_;
};

TEST_F(TypingDesktopTest, TextGoesIntoTheFocusedLineEditWithoutTheClipboard) {
  auto* edit = new QLineEdit(&window_);
  edit->setText(QStringLiteral("Guten Morgen"));
  show(edit);
  edit->setSelection(0, 5);  // "Guten" is replaced
  QApplication::clipboard()->setText(QStringLiteral("vorher"));
  int changes = 0;
  QObject watch;
  // Connected after the test's own setText, so that the count is about the typing below.
  QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &watch, [&] { ++changes; });

  // The edit is the window's only child, so Tab has no other widget to go to and the next text
  // lands at the caret: "Schöne" + "r ✓" + " Morgen".
  ASSERT_TRUE(Injector::inject(QStringLiteral("Schöne{TAB}")));
  ASSERT_TRUE(Injector::inject(QStringLiteral("r ✓")));
  EXPECT_TRUE(spinUntil([&] { return edit->text() == QStringLiteral("Schöner ✓ Morgen"); }))
      << edit->text().toStdString();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("vorher"));
}

TEST_F(TypingDesktopTest, AnElementWithoutTextAccessIsPastedIntoAndTheClipboardComesBack) {
  auto* edit = new QLineEdit(&window_);
  edit->setObjectName(QStringLiteral("plain"));
  show(edit);
  QImage image(8, 6, QImage::Format_ARGB32);
  image.fill(QColor(10, 200, 30));
  auto* data = new QMimeData;
  data->setImageData(image);
  data->setData(QStringLiteral("text/html"), "<i>vorher</i>");
  // The clipboard takes ownership of data. It holds an image and HTML but no plain text, so the
  // check at the end can tell whether pasted text was left behind.
  QApplication::clipboard()->setMimeData(data);
  int changes = 0;
  QObject watch;
  QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &watch, [&] { ++changes; });

  ASSERT_TRUE(Injector::inject(QStringLiteral("Grüße{ENTER}aus Köln")));
  // Shows that the text really went by way of the clipboard; otherwise the restored contents below
  // would prove nothing.
  EXPECT_GT(changes, 0);
  EXPECT_TRUE(spinUntil([&] { return edit->text() == QStringLiteral("Grüßeaus Köln"); })) << edit->text().toStdString();
  const QMimeData* after = QApplication::clipboard()->mimeData();
  ASSERT_TRUE(after);
  // QImage's comparison includes the pixel format, which may differ after the trip through the
  // clipboard, hence the conversion.
  EXPECT_EQ(qvariant_cast<QImage>(after->imageData()).convertToFormat(QImage::Format_ARGB32), image);
  EXPECT_EQ(after->data(QStringLiteral("text/html")), QByteArray("<i>vorher</i>"));
  EXPECT_FALSE(after->hasText());
}

TEST_F(TypingDesktopTest, KeyTokensArriveAsThoseKeys) {
  Recorder* recorder = showRecorder();
  ASSERT_TRUE(Injector::inject(QStringLiteral("{ENTER}{TAB}{F5}{CTRL+A}{esc}")));
  // Waits for at least five and then asserts exactly five, so a surplus key that has already
  // arrived fails the test too.
  ASSERT_TRUE(spinUntil([&] { return recorder->keys.size() >= 5; }));
  const std::vector<std::pair<int, Qt::KeyboardModifiers>> expected{
      {Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_F5, Qt::NoModifier},
      {Qt::Key_A, Qt::ControlModifier}, {Qt::Key_Escape, Qt::NoModifier}};
  ASSERT_EQ(recorder->keys.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(recorder->keys[i].key, expected[i].first) << i;
    EXPECT_EQ(recorder->keys[i].modifiers, expected[i].second) << i;
  }
}

TEST_F(TypingDesktopTest, PlayedChordsArriveWithTheirModifiersAndAreCapturedBack) {
  Recorder* recorder = showRecorder();
  // Each chord is spelled and ordered as KeyChord::storage() writes it, since the last loop
  // compares the strings directly. On this platform "command" arrives as Ctrl, "option" as Alt and
  // "control" as Meta.
  const QString chords[] = {QStringLiteral("command+shift+k"), QStringLiteral("option+control+f5"),
                            QStringLiteral("command+option+control+shift+left"), QStringLiteral("q"),
                            QStringLiteral("shift+bracketleft")};
  for (const QString& chord : chords) ASSERT_TRUE(KeyChord::play(QString(), chord));
  ASSERT_TRUE(spinUntil([&] { return recorder->keys.size() >= std::size(chords); }));
  ASSERT_EQ(recorder->keys.size(), std::size(chords));
  EXPECT_EQ(recorder->keys[0].key, Qt::Key_K);
  EXPECT_EQ(recorder->keys[0].modifiers, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(recorder->keys[1].modifiers, Qt::AltModifier | Qt::MetaModifier);
  for (size_t i = 0; i < std::size(chords); ++i) {
    ASSERT_TRUE(recorder->keys[i].chord) << i;
    EXPECT_EQ(recorder->keys[i].chord->storage(), chords[i]);
  }
}

TEST_F(TypingDesktopTest, ThePointerMovesByTheDistanceAndClicks) {
  Recorder* recorder = showRecorder();
  Mouse& mouse = Mouse::system();
  mouse.warp(recorder->mapToGlobal(QPoint(100, 100)));
  // Read back from the mouse instead of reusing the warp's target, so the later checks are
  // relative to where the pointer really is.
  const QPoint start = mouse.position().value();
  Pointer::apply(40, 25, QStringLiteral("move"));
  // Four steps add up to (2, -1), so together with (40, 25) the pointer ends at start + (42, 24).
  for (int i = 0; i < 4; ++i) Pointer::apply(0.5, -0.25, QStringLiteral("move"));
  EXPECT_EQ(mouse.position(), start + QPoint(42, 24));
  // The distance is ignored for a button: the press is expected at the position reached above, not
  // 500 pixels further on.
  Pointer::apply(500, 500, QStringLiteral("down"));
  Pointer::apply(0, 0, QStringLiteral("up"));
  Pointer::apply(0, 0, QStringLiteral("right"));
  Pointer::apply(0, 0, QStringLiteral("other"));
  // The right button's release is the last event expected, so once two releases are in, both
  // presses have been recorded as well.
  ASSERT_TRUE(spinUntil([&] { return recorder->releases.size() >= 2; }));
  ASSERT_EQ(recorder->presses.size(), 2u);
  EXPECT_EQ(recorder->presses[0], std::pair(Qt::LeftButton, start + QPoint(42, 24)));
  EXPECT_EQ(recorder->presses[1].first, Qt::RightButton);
  EXPECT_EQ(recorder->releases, (std::vector{Qt::LeftButton, Qt::RightButton}));
}

TEST_F(TypingDesktopTest, DeskMacrosPressTheMediaKeys) {
  Recorder* recorder = showRecorder();
  for (DeskMacro::Kind kind : {DeskMacro::play, DeskMacro::next, DeskMacro::previous, DeskMacro::dimmer,
                               DeskMacro::brighter})
    EXPECT_TRUE(DeskMacro(kind).run());
  // The recorder has the focus and gets the media keys as ordinary key presses, in the order the
  // macros ran.
  ASSERT_TRUE(spinUntil([&] { return recorder->keys.size() >= 5; }));
  std::vector<int> keys;
  for (const Recorder::Key& key : recorder->keys) keys.push_back(key.key);
  EXPECT_EQ(keys, (std::vector<int>{Qt::Key_MediaPlay, Qt::Key_MediaNext, Qt::Key_MediaPrevious,
                                    Qt::Key_MonBrightnessDown, Qt::Key_MonBrightnessUp}));
}

TEST_F(TypingDesktopTest, AWaylandSessionIsNotTrusted) {
  auto* edit = new QLineEdit(&window_);
  show(edit);
  const QByteArray saved = qgetenv("XDG_SESSION_TYPE");
  // The X server is still there and the edit has the focus; the variable alone makes both calls
  // refuse, so it has to be looked up when they run, not once at startup.
  qputenv("XDG_SESSION_TYPE", "wayland");
  EXPECT_FALSE(Injector::inject(QStringLiteral("nichts")));
  EXPECT_FALSE(KeyChord::play(QString(), QStringLiteral("k")));
  // Put back before the checks, because later tests in this process need typing to work.
  qputenv("XDG_SESSION_TYPE", saved);
  // Delivers events already waiting, so that text sent despite the refusal has a chance to show up
  // in the edit.
  QCoreApplication::processEvents();
  EXPECT_TRUE(edit->text().isEmpty());
}

// A real terminal (VTE) takes Ctrl+V as a control character: typing pastes
// into it with Ctrl+Shift+V.
TEST(TypingTerminalTest, TextSentToATerminalArrivesAsTextAndTheClipboardComesBack) {
  QTemporaryDir dir;
  const QString line = dir.path() + QStringLiteral("/line.txt");
  QProcess terminal;
  terminal.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VTE_TERMINAL), line});
  ASSERT_TRUE(terminal.waitForStarted(10000));
  QByteArray said;
  ASSERT_TRUE(spinUntil([&] {
    // Output may arrive in pieces, so it is collected across polls; "ready" could be split between
    // two reads.
    said += terminal.readAllStandardOutput();
    return said.contains("ready");
  }, 60)) << terminal.readAllStandardError().constData();
  QApplication::clipboard()->setText(QStringLiteral("vorher"));

  // The terminal shows itself on the accessibility bus a moment after its window.
  ASSERT_TRUE(spinUntil([&] { return Accessibility::system().terminalFocused(); }, 60));
  ASSERT_TRUE(Injector::inject(QStringLiteral("ls -l{ENTER}")));
  QFile typed(line);
  // The file may exist before its content is written, so the wait also asks for a size above zero.
  EXPECT_TRUE(spinUntil([&] { return typed.exists() && typed.size() > 0; }, 30));
  ASSERT_TRUE(typed.open(QIODevice::ReadOnly));
  EXPECT_EQ(typed.readAll(), QByteArray("ls -l"));
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("vorher"));
  terminal.kill();
  // Waits for the process to end before the QProcess is destroyed; dir is declared first, so its
  // folder is removed last.
  terminal.waitForFinished(10000);
}

}  // namespace
