#include "tests/app/end_to_end_fixture.h"
#include "tests/support/private_display.h"

namespace {

// The program under test shows its windows on this program's own X server.
PrivateDisplay display;

// The program's window titled "Zantovel" as the accessibility bus shows it.
struct Window {
  bool showing = false;
  QString code;  // the pairing code it shows
};

Window windowOf(qint64 pid) {
  Window found;
  const QRegularExpression codeLine(QStringLiteral("\\AKoppelcode ([0-9]{6})\\z"));
  for (const AtSpi::Object& application : AccessibleTree::applicationsOf(pid)) {
    for (const AtSpi::Object& frame : AtSpi::children(application)) {
      if (AccessibleTree::nameOf(frame) != QLatin1String("Zantovel")) continue;
      found.showing = AtSpi::hasState(frame, AtSpi::showing);
      AccessibleTree::find(frame, [&](const AtSpi::Object& object) {
        found.code = codeLine.match(AccessibleTree::nameOf(object)).captured(1);
        return !found.code.isEmpty();
      });
    }
  }
  return found;
}

// A desktop without a status area: the menu's contents come as a window.
class BluetoothEndToEndWithoutPanel : public BluetoothEndToEnd {
protected:
  bool withPanel() const override { return false; }
};

TEST_F(BluetoothEndToEndWithoutPanel, AWindowShowsTheCodeUntilAStatusAreaAppears) {
  if (!accessible_) GTEST_SKIP() << "needs the desktop's accessibility bus";
  const qint64 pid = app_.processId();
  Window window;
  ASSERT_TRUE(spinUntil([&] {
    window = windowOf(pid);
    return window.showing && !window.code.isEmpty();
  }, 60));
  EXPECT_TRUE(watcher_.items().isEmpty());
  EXPECT_TRUE(pairs(window.code));

  // A second start finds the window's owner and leaves it showing.
  QProcess second;
  second.setProcessEnvironment(app_.processEnvironment());
  startOffline(second, program());
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(windowOf(pid).showing);

  // A watcher without a panel is no status area yet. The program asks it on
  // its arrival and again when it announces no panel once more: the second
  // question comes after anything the first answer made the program do.
  watcher_.setHostRegistered(false);
  ASSERT_TRUE(watcher_.publish(*panel_));
  ASSERT_TRUE(spinUntil([&] { return watcher_.hostQuestions() >= 1; }, 60));
  watcher_.announce();
  ASSERT_TRUE(spinUntil([&] { return watcher_.hostQuestions() >= 2; }, 60));
  EXPECT_TRUE(watcher_.items().isEmpty());
  EXPECT_TRUE(windowOf(pid).showing);

  // The panel comes: the item registers and the window goes.
  watcher_.setHostRegistered(true);
  ASSERT_TRUE(spinUntil([&] { return !watcher_.items().isEmpty(); }, 60));
  EXPECT_TRUE(spinUntil([&] { return !windowOf(pid).showing; }, 60));

  // It goes again: the window is back, with the code.
  watcher_.setHostRegistered(false);
  ASSERT_TRUE(spinUntil([&] {
    window = windowOf(pid);
    return window.showing && !window.code.isEmpty();
  }, 60));
  EXPECT_EQ(fake_->registrations(), 1);
}

// Closed by its title bar's button, the window only hides; a second start
// brings it back.
TEST_F(BluetoothEndToEndWithoutPanel, ASecondStartBringsBackTheClosedWindow) {
  const long pid = long(app_.processId());
  // A closed window may lose its X window too: only a mapped one counts.
  const auto shown = [&]() -> std::optional<unsigned long> {
    for (const XWindows::Window& w : XWindows::ofProcess(pid))
      if (w.title == QLatin1String("Zantovel") && w.viewable) return w.id;
    return std::nullopt;
  };
  ASSERT_TRUE(spinUntil([&] { return shown().has_value(); }, 60));
  ASSERT_TRUE(XWindows::close(*shown()));
  ASSERT_TRUE(spinUntil([&] { return !shown(); }, 60));
  EXPECT_EQ(app_.state(), QProcess::Running);

  QProcess second;
  second.setProcessEnvironment(app_.processEnvironment());
  startOffline(second, QStringLiteral(ZANTOVEL_BINARY));
  ASSERT_TRUE(second.waitForFinished(30000));
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_EQ(second.readAllStandardOutput(), QByteArray("Zantovel is already running\n"));
  EXPECT_TRUE(spinUntil([&] { return shown().has_value(); }, 60));
}

}  // namespace
