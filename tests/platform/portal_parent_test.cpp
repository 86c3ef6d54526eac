// The window the portal's dialog belongs to: ours, by its X window, where one
// is shown; none where no window is.
#include "platform/portal/input.h"
#include "tests/fakes/fake_portal.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/private_display.h"
#include "tests/support/spin.h"

#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

PrivateDisplay display;

TEST(PortalParent, TheDialogIsStartedOverTheShownWindowAndWithoutOneWhereNoneIsShown) {
  TestBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  QTemporaryDir home;
  FakePortal portal(bus.address(), 1);
  ASSERT_TRUE(portal.publish());
  PortalInput input({QDBusConnection::connectToBus(bus.address(), QStringLiteral("program")),
                     QStringLiteral("org.freedesktop.portal.Desktop"),
                     home.filePath(QStringLiteral("remote-desktop-token.txt"))});
  input.start();
  // Trust has to be established before the portal closes the session below, since the wait after
  // that close is for the loss of it.
  ASSERT_TRUE(spinUntil([&] { return input.trusted(); }, 20));

  QWidget window;
  window.setWindowTitle(QStringLiteral("Zantovel"));
  window.resize(300, 100);
  window.show();
  ASSERT_TRUE(spinUntil([&] { return window.windowHandle() && window.windowHandle()->isExposed(); }, 20));
  portal.close();
  // Starting while still trusted would open no second session, so the close must have reached the
  // input first. Otherwise the fake would record one parent instead of two.
  ASSERT_TRUE(spinUntil([&] { return !input.trusted(); }, 20));
  input.start();
  ASSERT_TRUE(spinUntil([&] { return input.trusted(); }, 20));

  ASSERT_EQ(portal.parents().size(), 2);
  EXPECT_EQ(portal.parents()[0], QString());
  // The window id is written in hexadecimal without a 0x prefix: an id of 29360135 gives
  // "x11:1c00007".
  EXPECT_EQ(portal.parents()[1], QStringLiteral("x11:") + QString::number(window.winId(), 16));
  QDBusConnection::disconnectFromBus(QStringLiteral("program"));
}

}  // namespace
