// A Wayland session as the program sees it: the session type says Wayland,
// input goes to a fake desktop portal, and the focused line edit of a window
// of this test is found on the accessibility bus alone and written through
// EditableText.
#include "platform/input/accessibility.h"
#include "platform/atspi/at_spi.h"
#include "platform/input/keyboard.h"
#include "tests/fakes/fake_portal.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/private_display.h"
#include "tests/support/spin.h"
#include "typing/injector.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

PrivateDisplay display;

// Without an X focus to go by, the windows of tests running beside this one
// must not be there to be found: the session's accessibility bus shows this
// program's windows only.
PrivateSession session;
// Told before the application object starts that the session is Wayland.
const bool wayland = setenv("XDG_SESSION_TYPE", "wayland", 1) == 0;

// The bus starts the accessibility bus on first demand; the window is there
// to be found once its application shows an active window on it.
bool activeWindowShown() {
  for (const AtSpi::Object& application : AtSpi::children(AtSpi::desktop()))
    for (const AtSpi::Object& window : AtSpi::children(application))
      if (AtSpi::hasState(window, AtSpi::active)) return true;
  return false;
}

TEST(WaylandFocus, TextGoesIntoTheFocusedLineEditThroughTheAccessibilityBusAlone) {
  ASSERT_FALSE(session.bus.address().isEmpty());
  QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  FakePortal portal(session.bus.address(), 2);
  ASSERT_TRUE(portal.publish());

  Accessibility& access = Accessibility::system();
  EXPECT_FALSE(access.trusted());
  EXPECT_FALSE(Injector::inject(QStringLiteral("zu früh")));
  ASSERT_TRUE(access.ask());
  ASSERT_TRUE(spinUntil([&] { return access.trusted(); }, 20));

  QWidget window;
  auto* edit = new QLineEdit(&window);
  edit->setText(QStringLiteral("Guten Morgen"));
  window.resize(400, 100);
  window.show();
  window.activateWindow();
  edit->setFocus();
  ASSERT_TRUE(spinUntil([&] { return window.isActiveWindow() && edit->hasFocus(); }));
  ASSERT_TRUE(spinUntil(activeWindowShown, 30));
  edit->setSelection(0, 5);
  QApplication::clipboard()->setText(QStringLiteral("vorher"));
  int changes = 0;
  QObject watch;
  QObject::connect(QApplication::clipboard(), &QClipboard::dataChanged, &watch, [&] { ++changes; });

  ASSERT_TRUE(Injector::inject(QStringLiteral("Schönen")));
  EXPECT_TRUE(spinUntil([&] { return edit->text() == QStringLiteral("Schönen Morgen"); }))
      << edit->text().toStdString();
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("vorher"));
  EXPECT_TRUE(portal.notified().empty());

  // Keys still go through the portal.
  ASSERT_TRUE(Injector::inject(QStringLiteral("{ENTER}")));
  EXPECT_EQ(portal.notified(), (std::vector<FakePortal::Notify>{{QStringLiteral("NotifyKeyboardKeycode"), {28, 1u}},
                                                                {QStringLiteral("NotifyKeyboardKeycode"), {28, 0u}}}));
}

}  // namespace
