#include "app/status_entries.h"
#include "app/status_window.h"
#include "tests/language/language_fixture.h"
#include "tests/support/contrast.h"

#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <QWidgetAction>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <memory>
#include <vector>

namespace {

using Action = StatusEntry::Action;

// One line as the user sees it, read back from a menu item or a widget; the
// action is what activating it ran.
struct Shown {
  QString kind;  // "line", "rule" or "submenu"
  QString text;
  bool enabled = false;
  Action ran = Action::none;
  std::vector<std::pair<QString, bool>> choices;  // the submenu's entries and marks
  bool operator==(const Shown&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Shown& s) {
  return out << s.kind.toStdString() << " '" << s.text.toStdString() << "' " << s.enabled << ' ' << int(s.ran);
}

Shown line(const QString& text, bool enabled, Action ran = Action::none) {
  return {QStringLiteral("line"), text, enabled, ran, {}};
}
Shown rule(bool enabled) { return {QStringLiteral("rule"), QString(), enabled, Action::none, {}}; }

QString unmarked(QString text) { return text.replace(QStringLiteral("&&"), QStringLiteral("&")); }

std::vector<std::pair<QString, bool>> choices(const QMenu* menu) {
  std::vector<std::pair<QString, bool>> list;
  for (const QAction* entry : menu->actions()) list.emplace_back(entry->text(), entry->isChecked());
  return list;
}

class StatusEntriesTest : public LanguageFixture {
protected:
  StatusTargets targets() {
    return {&receiver_, [this](Action a) { ran_.push_back(a); }, [this](QAction* sender) { chosen_.push_back(sender->data()); }};
  }

  Action last() {
    const Action a = ran_.empty() ? Action::none : ran_.back();
    ran_.clear();
    return a;
  }

  std::vector<Shown> read(QMenu* menu) {
    std::vector<Shown> lines;
    for (QAction* item : menu->actions()) {
      if (item->isSeparator()) lines.push_back(rule(item->isEnabled()));
      else if (item->menu())
        lines.push_back({QStringLiteral("submenu"), item->menu()->title(), item->isEnabled(), Action::none, choices(item->menu())});
      else {
        item->trigger();
        // A line the menu shows for reading only cannot be chosen there.
        const bool choosable = item->isEnabled() && !qobject_cast<QWidgetAction*>(item);
        lines.push_back(line(unmarked(item->text()), choosable, last()));
      }
    }
    return lines;
  }

  std::vector<Shown> read(const StatusWindow& window, std::size_t count) {
    std::vector<Shown> lines;
    for (std::size_t i = 0; i < count; ++i) {
      QWidget* widget = window.widgetAt(i);
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // A line the menu greys out is plain text to read and copy in the window.
        EXPECT_TRUE(label->isEnabled()) << label->text().toStdString();
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        lines.push_back(line(label->text(), false));
      } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
        if (button->menu()) {
          lines.push_back({QStringLiteral("submenu"), unmarked(button->text()), button->isEnabled(), Action::none,
                           choices(button->menu())});
        } else {
          button->click();
          lines.push_back(line(unmarked(button->text()), button->isEnabled(), last()));
        }
      } else if (widget) {
        lines.push_back(rule(widget->isEnabled()));
      }
    }
    EXPECT_EQ(window.widgetAt(count), nullptr);
    return lines;
  }

  QObject receiver_;
  std::vector<Action> ran_;
  std::vector<QVariant> chosen_;
};

// The window and the menu are made from one list: for every state of the
// link, in either language, both show the same lines, and keep doing so when
// they change in place.
TEST_F(StatusEntriesTest, TheWindowAndTheMenuShowTheSame) {
  struct Case {
    QByteArray language;
    StatusFields fields;
    QString status, code;
  };
  const Case cases[] = {
      {"de", {"------", 0, "", false}, "Bluetooth wird gestartet", "Koppelcode ------"},
      {"de", {"123456", 0, "", true}, "Bereit über Bluetooth", "Koppelcode 123456"},
      {"de", {"123456", 1, "", true}, "Verbunden", "Koppelcode 123456"},
      {"de", {"654321", 2, "Anna & <b>Bo</b> %@", false}, "Verbunden mit Anna & <b>Bo</b> %@", "Koppelcode 654321"},
      {"en", {"654321", 0, "Anna", false}, "Starting Bluetooth", "Pairing code 654321"},
      {"system", {"000111", 0, "Anna", true}, "Bereit über Bluetooth", "Koppelcode 000111"},
  };
  QMenu changing;
  StatusWindow window(targets());
  bool first = true;
  std::vector<QAction*> items;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status.toStdString());
    store(c.language);
    const std::vector<StatusEntry> entries = StatusEntries::build(c.fields);
    ASSERT_EQ(entries.size(), 12u);
    EXPECT_EQ(entries[0].text, c.status);
    EXPECT_EQ(entries[2].text, c.code);

    QMenu fresh;
    StatusEntries::fill(&fresh, entries, targets());
    if (first) StatusEntries::fill(&changing, entries, targets());
    else ASSERT_TRUE(StatusEntries::update(&changing, entries));
    window.showEntries(entries);
    const std::vector<Shown> menu = read(&fresh);
    EXPECT_EQ(read(&changing), menu);
    EXPECT_EQ(read(window, entries.size()), menu);

    ASSERT_EQ(menu.size(), 12u);
    EXPECT_EQ(menu[0], line(c.status, false));
    EXPECT_EQ(menu[1].kind, QStringLiteral("rule"));
    EXPECT_EQ(menu[2], line(c.code, false));
    std::vector<Action> actions;
    for (const Shown& s : menu) actions.push_back(s.ran);
    EXPECT_EQ(actions, (std::vector<Action>{Action::none, Action::none, Action::none, Action::renew, Action::forget,
                                            Action::assignPrograms, Action::showWidgets, Action::none, Action::access,
                                            Action::none, Action::support, Action::quit}));
    EXPECT_EQ(menu[9].choices.size(), 14u);
    const QString mark = QString::fromUtf8(c.language);
    for (std::size_t i = 0; i < Tongue::choices().size(); ++i)
      EXPECT_EQ(menu[9].choices[i].second, Tongue::choices()[i].id == mark) << i;

    // Changed in place: the panel keeps the very items it was given.
    const QList<QAction*> list = changing.actions();
    const std::vector<QAction*> now(list.begin(), list.end());
    if (!first) {
      EXPECT_EQ(now, items);
    }
    items = now;
    first = false;
  }
}

// The best contrast of any pixel of `area` against `background`.
double bestContrast(const QImage& shot, const QRect& area, QColor background) {
  double best = 1;
  const QRect within = area.intersected(shot.rect());
  for (int y = within.top(); y <= within.bottom(); ++y)
    for (int x = within.left(); x <= within.right(); ++x) best = std::max(best, contrastRatio(shot.pixelColor(x, y), background));
  return best;
}

const struct {
  const char* name;
  QPalette palette;
} kPalettes[] = {{"light", QPalette(QColor(0xef, 0xef, 0xef), QColor(0xef, 0xef, 0xef))},
                 {"dark", QPalette(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a))}};

// The pairing code is read off the window to the phone: its text, as drawn,
// stands out from the window's background as body text must, in a light and
// in a dark palette.
TEST_F(StatusEntriesTest, TheWindowsLinesReadWellInALightAndADarkPalette) {
  // Put back even when a check below leaves early, for the tests after it.
  const auto restore = qScopeGuard([before = QApplication::palette()] { QApplication::setPalette(before); });
  for (const auto& p : kPalettes) {
    SCOPED_TRACE(p.name);
    QApplication::setPalette(p.palette);
    StatusWindow window(targets());
    window.showEntries(StatusEntries::build({"123456", 0, "", true}));
    window.show();
    for (std::size_t index : {std::size_t(0), std::size_t(2)}) {
      auto* label = qobject_cast<QLabel*>(window.widgetAt(index));
      ASSERT_NE(label, nullptr);
      const QColor background = label->palette().color(label->backgroundRole());
      const QImage shot = label->grab().toImage();
      EXPECT_GE(bestContrast(shot, shot.rect(), background), 4.5) << label->text().toStdString();
      EXPECT_GE(contrastRatio(label->palette().color(label->foregroundRole()), background), 4.5);
    }
  }
}

// In the menu the program draws, the pairing code reads as body text must,
// where a greyed-out line would not, yet a click on it neither runs anything
// nor closes the menu; the status line stays greyed out.
TEST_F(StatusEntriesTest, TheMenusCodeLineReadsWellAndDoesNothing) {
  const auto restore = qScopeGuard([before = QApplication::palette()] { QApplication::setPalette(before); });
  for (const auto& p : kPalettes) {
    SCOPED_TRACE(p.name);
    QApplication::setPalette(p.palette);
    QMenu menu;
    StatusEntries::fill(&menu, StatusEntries::build({"123456", 0, "", true}), targets());
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    const QList<QAction*> items = menu.actions();
    const QRect code = menu.actionGeometry(items[2]);
    const QImage shot = menu.grab().toImage();
    // The menu's own background, beside the code's text.
    const QColor background = shot.pixelColor(code.right() - 2, code.center().y());
    const double readout = bestContrast(shot, code, background);
    EXPECT_GE(readout, 4.5);
    EXPECT_GT(readout, bestContrast(shot, menu.actionGeometry(items[0]), background)) << "the status line is greyed out";
    // Read as it stands, also when its text changes in place.
    StatusEntries::update(&menu, StatusEntries::build({"654321", 0, "", true}));
    EXPECT_EQ(items[2]->text(), QStringLiteral("Koppelcode 654321"));
    // The menus we draw show the key that quits, beside "Beenden".
    EXPECT_EQ(items[11]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    QWidget* line = menu.childAt(code.center());
    ASSERT_NE(line, nullptr);
    QTest::mouseClick(line, Qt::LeftButton);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_TRUE(ran_.empty());
    menu.close();
  }
}

// The columns of `shot` between `top` and `bottom` that hold a pixel of
// text: darker or lighter than the button's face by far.
std::pair<int, int> inkColumns(const QImage& shot, int top, int bottom, QColor face) {
  int first = shot.width(), last = -1;
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (contrastRatio(shot.pixelColor(x, y), face) >= 2.5) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
  return {first, last};
}

// In every language, the window's size is fixed, and each button's text
// keeps clear of the button's edges.
TEST_F(StatusEntriesTest, TheWindowsButtonsKeepAMarginInEveryLanguage) {
  for (const Tongue::Choice& choice : Tongue::choices()) {
    SCOPED_TRACE(choice.id.toStdString());
    store(choice.id.toUtf8());
    StatusWindow window(targets());
    window.showEntries(StatusEntries::build({"123456", 1, "Anna", true}));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
    // The key that quits the window, named where a button can show it.
    auto* quit = qobject_cast<QPushButton*>(window.widgetAt(11));
    ASSERT_NE(quit, nullptr);
    EXPECT_EQ(quit->toolTip(), QKeySequence(Qt::CTRL | Qt::Key_Q).toString(QKeySequence::NativeText));
    for (std::size_t i = 0; QWidget* widget = window.widgetAt(i); ++i) {
      auto* button = qobject_cast<QPushButton*>(widget);
      // The language button's text shares its room with the menu's arrow.
      if (!button || button->menu()) continue;
      SCOPED_TRACE(button->text().toStdString());
      const QImage shot = button->grab().toImage();
      const int h = shot.height();
      const QColor face = shot.pixelColor(4, h / 2);
      // The rows of the text, inside the frame.
      const auto [first, last] = inkColumns(shot, h / 4, h - 1 - h / 4, face);
      ASSERT_LE(first, last) << "no text drawn";
      EXPECT_GE(first, 10);
      EXPECT_GE(shot.width() - 1 - last, 10);
    }
  }
}

TEST_F(StatusEntriesTest, AMenuOfOtherKindsIsNotChangedInPlace) {
  std::vector<StatusEntry> entries = StatusEntries::build({"123456", 0, "", false});
  QMenu menu;
  StatusEntries::fill(&menu, entries, targets());
  entries.pop_back();
  EXPECT_FALSE(StatusEntries::update(&menu, entries));
  EXPECT_EQ(menu.actions().size(), 12);
  QMenu empty;
  EXPECT_FALSE(StatusEntries::update(&empty, entries));
}

TEST_F(StatusEntriesTest, TheWindowsLanguageChoiceHandsOverTheChosenEntry) {
  StatusWindow window(targets());
  window.showEntries(StatusEntries::build({"123456", 0, "", false}));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Zantovel"));
  auto* button = qobject_cast<QPushButton*>(window.widgetAt(9));
  ASSERT_TRUE(button && button->menu());
  for (QAction* entry : button->menu()->actions())
    if (entry->data().toString() == QLatin1String("en")) entry->trigger();
  EXPECT_EQ(chosen_, std::vector<QVariant>{QVariant(QStringLiteral("en"))});
}

}  // namespace
