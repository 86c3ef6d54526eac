// Key tokens and shortcut keys on the real X server (a private one) with the
// keymaps of other layouts: letters go by the key that prints them there.
#include "platform/input/keyboard.h"
#include "tests/support/private_display.h"
#include "tests/support/spin.h"
#include "tests/support/x_keymap.h"
#include "typing/injector.h"
#include "typing/key_chord.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

PrivateDisplay display;

// The chords it receives as Qt names them ("Ctrl+Z"), modifier keys,
// group switches and AltGr left out.
class Recorder final : public QWidget {
public:
  Recorder() { setFocusPolicy(Qt::StrongFocus); }
  QStringList chords;

protected:
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Control:
      case Qt::Key_Shift:
      case Qt::Key_Alt:
      case Qt::Key_AltGr:
      case Qt::Key_Meta:
      case Qt::Key_Super_L:
        return;
      default:
        // A group switch has no name, and neither has AltGr's level
        // (which the symbol shows).
        const QKeyCombination pressed(event->modifiers() & ~Qt::GroupSwitchModifier, event->keyCombination().key());
        if (const QString chord = QKeySequence(pressed).toString(QKeySequence::PortableText); !chord.isEmpty())
          chords << chord;
    }
  }
};

struct Layout {
  QString layouts;
  QString variant;
  QString options;
  QString onAB01;  // what the server's keymap then has on the key right of the left Shift
  // Whether Right Alt switches to the second layout first.
  bool switchGroup;
  // What "{CTRL+Z}{CTRL+A}", the shortcut key "command+z" and "command+shift+slash" arrive as:
  // Shift on the key that prints the slash, itself on the Shift level on German and French.
  QStringList arrive;
  // Shortcut keys played after those, and what they arrive as: symbols on
  // the Shift or AltGr level, whose key alone would arrive as another chord.
  std::vector<std::pair<QString, QString>> levels = {};
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << (layout.layouts + " " + layout.variant).toStdString(); }

class LayoutDesktopTest : public testing::TestWithParam<Layout> {
protected:
  void SetUp() override {
    auto* layout = new QVBoxLayout(&window_);
    recorder_ = new Recorder;
    edit_ = new QLineEdit;
    layout->addWidget(recorder_);
    layout->addWidget(edit_);
    window_.resize(600, 300);
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(spinUntil([&] { return window_.isActiveWindow(); }));
    focus(recorder_);
    // Set while this program is connected, so the server keeps it.
    ASSERT_TRUE(XKeymap::set(GetParam().layouts, GetParam().variant, GetParam().options));
    ASSERT_EQ(XKeymap::firstSymbol(QStringLiteral("AB01")), GetParam().onAB01);
  }

  void TearDown() override { EXPECT_TRUE(XKeymap::set(QStringLiteral("us"))); }

  void focus(QWidget* widget) {
    widget->setFocus();
    ASSERT_TRUE(spinUntil([&] { return widget->hasFocus(); }));
  }

  QStringList heard(qsizetype count) {
    spinUntil([&] { return recorder_->chords.size() >= count; });
    return recorder_->chords;
  }

  QWidget window_;
  Recorder* recorder_ = nullptr;
  QLineEdit* edit_ = nullptr;
};

TEST_P(LayoutDesktopTest, KeyTokensAndShortcutKeysArriveAsTheLettersTheyName) {
  if (GetParam().switchGroup) {
    // Right Alt toggles to the second layout; the key at Z's place shows it
    // took effect there.
    ASSERT_TRUE(Keyboard::system().tap(61, 0));
    ASSERT_TRUE(Keyboard::system().tap(6, Keyboard::command));
    ASSERT_EQ(heard(1), QStringList{QStringLiteral("Ctrl+Y")}) << recorder_->chords.join(u',').toStdString();
    recorder_->chords.clear();
  }
  ASSERT_TRUE(Injector::inject(QStringLiteral("{CTRL+Z}{CTRL+A}")));
  ASSERT_TRUE(KeyChord::play(QString(), QStringLiteral("command+z")));
  ASSERT_TRUE(KeyChord::play(QString(), QStringLiteral("command+shift+slash")));
  QStringList arrive = GetParam().arrive;
  for (const auto& [chord, arrives] : GetParam().levels) {
    ASSERT_TRUE(KeyChord::play(QString(), chord));
    arrive << arrives;
  }
  EXPECT_EQ(heard(arrive.size()), arrive) << recorder_->chords.join(u',').toStdString();

  // Text is not keys: it arrives whole whatever the layout.
  focus(edit_);
  ASSERT_TRUE(Injector::inject(QStringLiteral("^é")));
  EXPECT_TRUE(spinUntil([&] { return edit_->text() == QStringLiteral("^é"); })) << edit_->text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, LayoutDesktopTest,
    testing::Values(
        Layout{QStringLiteral("de"), {}, {}, QStringLiteral("y"), false,
               {QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+Shift+/")},
               // Shift 7 and AltGr 8 there: without them, Ctrl+7 and Ctrl+8.
               {{QStringLiteral("command+slash"), QStringLiteral("Ctrl+Shift+/")},
                {QStringLiteral("command+bracketleft"), QStringLiteral("Ctrl+[")}}},
        Layout{QStringLiteral("fr"), {}, {}, QStringLiteral("w"), false,
               {QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+Shift+/")}},
        Layout{QStringLiteral("us"), QStringLiteral("dvorak"), {}, QStringLiteral("semicolon"), false,
               {QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+Shift+?")}},
        // No Latin letters: the keys at the letters' places, as desktops match them.
        Layout{QStringLiteral("ru"), {}, {}, QStringLiteral("Cyrillic_ya"), false,
               {QString::fromUtf8("Ctrl+Я"), QString::fromUtf8("Ctrl+Ф"), QString::fromUtf8("Ctrl+Я"),
                QStringLiteral("Ctrl+Shift+|")}},
        // German as the second layout, switched to by the user.
        Layout{QStringLiteral("us,de"), {}, QStringLiteral("grp:toggle"), QStringLiteral("z"), true,
               {QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+A"), QStringLiteral("Ctrl+Z"), QStringLiteral("Ctrl+Shift+/")}}),
    [](const testing::TestParamInfo<Layout>& info) {
      QString name = info.param.layouts + info.param.variant;
      return name.remove(u',').toStdString();
    });

}  // namespace
