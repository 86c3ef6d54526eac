#include "programs/program_map.h"

#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "tests/programs/xdg_fixture.h"
#include "tests/support/spin.h"
#include "typing/desk_macro.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

// The link's queue and the windows use one model at once; the program icon
// hops to the main thread while the main thread keeps editing.
TEST(ProgramMapThreads, TheLinkQueueAndTheWindowsShareTheModel) {
  XdgFixture xdg;
  ProgramMap::Actions actions = ProgramMap::Actions::system();
  actions.macroPicture = [](const DeskMacro& m) { return std::optional<QString>("macro " + m.id()); };
  actions.programPicture = [](const QString& path) {
    // The real picture of a program is drawn on the main thread; so is this one.
    return Main::sync([&path] { return std::optional<QString>("app " + path); });
  };
  actions.runMacro = [](const DeskMacro&) { return true; };
  const auto map = ProgramMap::create("ZantovelBluetooth", actions);
  const QString editor = xdg.app("editor.desktop");
  const QString mute = DeskMacro(DeskMacro::mute).id();

  std::atomic<int> pictures{0};
  std::atomic<bool> done{false};
  SerialQueue link(QStringLiteral("zantovel.test.link"));
  link.async([&] {
    for (int round = 0; round < 30; ++round) {
      map->seen(QStringLiteral("phone"), QStringLiteral("Pixel"));
      map->replaceButtons(QJsonArray{QJsonObject{{"id", "a"}}});
      map->revokeLastIcon(QString());
      map->forgetIcons(QString());
      map->orderMessage(QString());
      while (const auto message = map->nextIconMessage(QString())) ++pictures;
      map->phoneTitle();
    }
    done = true;
  });
  int edits = 0;
  ASSERT_TRUE(spinUntil([&] {
    map->setEnabled(edits % 2 ? editor : mute, true);
    map->launch(mute, QString());
    const QString d = map->addDeck(QStringLiteral("Work"), editor);
    map->addShortcut(d, QStringLiteral("Copy"), QStringLiteral("command+c"), QString());
    map->removeDeck(d);
    map->setGrid(2 + edits % 3, 3);
    ++edits;
    return done.load();
  }, 120));
  EXPECT_GT(pictures.load(), 0);
  EXPECT_EQ(map->phoneTitle(), QStringLiteral("Pixel"));
}

}  // namespace
