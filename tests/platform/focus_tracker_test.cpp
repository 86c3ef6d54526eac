// The focus tracker on a real accessibility bus: it follows the focus between
// two windows of this program through the applications' focus events, and
// writing falls back to searching the active window when the object it knows
// no longer answers as focused, and an element of another process is not
// taken while the X focus is on a window of this one.
#include "platform/atspi/at_spi.h"
#include "platform/atspi/focus_tracker.h"
#include "platform/atspi/focused_text.h"
#include "platform/x11/focus.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/private_display.h"
#include "tests/support/spin.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

PrivateDisplay display;

// Its accessibility bus carries the focus events of this program's windows only.
PrivateSession session;

// The text route of an X11 session: by the X focus.
AtSpiFocusedText byXFocus(XFocus::processId);

// A window holding one line edit with a text of its own.
struct Window {
  QWidget widget;
  QLineEdit* edit;
  explicit Window(const QString& text) : edit(new QLineEdit(text, &widget)) {
    (new QVBoxLayout(&widget))->addWidget(edit);
    widget.resize(300, 60);
  }
  bool focus() {
    widget.show();
    widget.activateWindow();
    edit->setFocus();
    return spinUntil([&] { return widget.isActiveWindow() && edit->hasFocus(); });
  }
};

QString textOf(const std::optional<AtSpi::Object>& object) {
  if (!object) return {};
  const std::optional<QDBusMessage> reply =
      AtSpi::call(*object, QStringLiteral("org.a11y.atspi.Text"), QStringLiteral("GetText"), {0, -1});
  return reply && !reply->arguments().isEmpty() ? reply->arguments().constFirst().toString() : QString();
}

bool known(const QString& text) { return textOf(FocusTracker::shared().known()) == text; }

class FocusTrackerTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(session.bus.address().isEmpty());
    ASSERT_TRUE(spinUntil([] { return FocusTracker::shared().watch(); }, 30));
    // The application hears of the subscription a moment after it is made:
    // the focus moves until an event tells of it.
    ASSERT_TRUE(left_.focus());
    ASSERT_TRUE(spinUntil(
        [&] {
          if (known(left_.edit->text())) return true;
          right_.focus();
          left_.focus();
          return false;
        },
        60));
  }

  Window left_{QStringLiteral("links")};
  Window right_{QStringLiteral("rechts")};
};

TEST_F(FocusTrackerTest, FollowsTheFocusBetweenTwoWindowsAndWritesIntoTheFocusedOne) {
  ASSERT_TRUE(right_.focus());
  EXPECT_TRUE(spinUntil([] { return known(QStringLiteral("rechts")); }));
  EXPECT_TRUE(byXFocus.replaceSelection(QStringLiteral(" ✓")));
  EXPECT_TRUE(spinUntil([&] { return right_.edit->text() == QStringLiteral("rechts ✓"); }))
      << right_.edit->text().toStdString();

  ASSERT_TRUE(left_.focus());
  EXPECT_TRUE(spinUntil([] { return known(QStringLiteral("links")); }));
  EXPECT_TRUE(byXFocus.replaceSelection(QStringLiteral("!")));
  EXPECT_TRUE(spinUntil([&] { return left_.edit->text() == QStringLiteral("links!"); }))
      << left_.edit->text().toStdString();
  EXPECT_EQ(right_.edit->text(), QStringLiteral("rechts ✓"));
}

TEST_F(FocusTrackerTest, WritingFallsBackToTheSearchWhenTheKnownObjectNoLongerAnswersAsFocused) {
  auto gone = std::make_unique<Window>(QStringLiteral("weg"));
  ASSERT_TRUE(gone->focus());
  ASSERT_TRUE(spinUntil([] { return known(QStringLiteral("weg")); }));
  const AtSpi::Object goneEdit = *FocusTracker::shared().known();
  ASSERT_TRUE(left_.focus());
  ASSERT_TRUE(spinUntil([] { return known(QStringLiteral("links")); }));
  const AtSpi::Object leftEdit = *FocusTracker::shared().known();
  gone.reset();
  ASSERT_TRUE(right_.focus());
  ASSERT_TRUE(spinUntil([] { return known(QStringLiteral("rechts")); }));

  // Late or missed events leave an object that is gone, or one that lost the
  // focus without telling.
  const struct {
    const char* what;
    AtSpi::Object stale;
  } cases[] = {{"gone", goneEdit}, {"no longer focused", leftEdit}};
  QString expected = QStringLiteral("rechts");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FocusTracker::shared().focusChanged(c.stale, true);
    ASSERT_EQ(FocusTracker::shared().known(), c.stale);
    EXPECT_TRUE(byXFocus.replaceSelection(QStringLiteral("+")));
    expected += QStringLiteral("+");
    EXPECT_TRUE(spinUntil([&] { return right_.edit->text() == expected; })) << right_.edit->text().toStdString();
    // The element the search found is the one known from then on.
    EXPECT_TRUE(spinUntil([&] { return known(expected); }));
  }
  EXPECT_EQ(left_.edit->text(), QStringLiteral("links"));
}

TEST_F(FocusTrackerTest, AnObjectThatLostTheFocusIsForgotten) {
  const AtSpi::Object leftEdit = *FocusTracker::shared().known();
  ASSERT_TRUE(right_.focus());
  ASSERT_TRUE(spinUntil([] { return known(QStringLiteral("rechts")); }));
  const AtSpi::Object rightEdit = *FocusTracker::shared().known();
  // A late loss of an earlier object leaves the newer one known.
  FocusTracker::shared().focusChanged(leftEdit, false);
  EXPECT_EQ(FocusTracker::shared().known(), rightEdit);
  FocusTracker::shared().focusChanged(rightEdit, false);
  EXPECT_FALSE(FocusTracker::shared().known());
  // Nothing known: the search finds the focused element.
  EXPECT_TRUE(byXFocus.replaceSelection(QStringLiteral("?")));
  EXPECT_TRUE(spinUntil([&] { return right_.edit->text() == QStringLiteral("rechts?"); }))
      << right_.edit->text().toStdString();
}

// Some programs say their element holds the focus while their window is not
// the active one: the X focus decides, by the process owning its window.
TEST_F(FocusTrackerTest, AnElementOfAnotherProcessIsNotTakenWhileTheXFocusIsHere) {
  const QDBusMessage address = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
      QStringLiteral("GetAddress")));
  ASSERT_EQ(address.type(), QDBusMessage::ReplyMessage);
  QProcess other;
  other.start(QStringLiteral("/usr/bin/python3"),
              {QStringLiteral(ZANTOVEL_FOCUSED_ELSEWHERE), address.arguments().value(0).toString()});
  ASSERT_TRUE(other.waitForStarted(10000));
  ASSERT_TRUE(spinUntil([&] { return other.canReadLine(); }, 30)) << other.readAllStandardError().toStdString();
  const QStringList said = QString::fromUtf8(other.readLine()).trimmed().split(QLatin1Char(' '));
  ASSERT_EQ(said.size(), 2);
  const AtSpi::Object elsewhere{said[0], said[1]};

  ASSERT_TRUE(left_.focus());
  ASSERT_EQ(XFocus::processId(), long(QCoreApplication::applicationPid()));
  FocusTracker::shared().focusChanged(elsewhere, true);
  // Asked without the X focus, it is the focused element.
  const std::optional<FocusTracker::Focus> unchecked = FocusTracker::shared().focused({});
  ASSERT_TRUE(unchecked);
  EXPECT_EQ(unchecked->object, elsewhere);
  EXPECT_TRUE(unchecked->editable);
  EXPECT_FALSE(FocusTracker::shared().focused(XFocus::processId));
  EXPECT_FALSE(FocusTracker::shared().known());
  other.kill();
  other.waitForFinished(10000);
}

}  // namespace
