/*
 * Runs the path from a click in the program window to the messages a paired phone receives, over
 * an in-memory Bluetooth world. Window and radio share one program map: the click changes the map,
 * onAssign makes the radio broadcast, and the test polls the phone's messages. The phone must
 * subscribe and pair with the current code before the click.
 */
#include "windows/program_window.h"

#include "app/radio_wiring.h"
#include "link/radio.h"
#include "windows/program_list.h"

#include "tests/fakes/memory_bluetooth.h"
#include "tests/support/private_display.h"
#include "tests/support/spin.h"
#include "tests/windows/window_fixture.h"

#include <QJsonArray>
#include <QListView>
#include <QTest>

#include <mutex>

namespace {

PrivateDisplay display;

using ProgramWindowWithTheLink = WindowFixture;

// The window on the link's own model, wired as the program wires it.
TEST_F(ProgramWindowWithTheLink, ATickedRowReachesThePairedPhone) {
  MemoryBluetooth world;
  std::mutex lock;
  QString code;
  const std::shared_ptr<ProgramMap> programs = RadioWiring::programs();
  auto radio = std::make_shared<Radio>(PairStore(), QStringLiteral("Desk"), world.factory(),
                                       RadioWiring::model(programs), RadioWiring::desk(programs));
  // Set before start(), so that a code announced while starting is caught.
  radio->onCodeChange = [&](const QString& c) {
    std::lock_guard guard(lock);
    code = c;
  };
  ProgramWindow window(programs);
  // Holds the pointer variable by reference, so no assignment may follow radio.reset() below.
  window.onAssign = [&radio] { radio->broadcastPrograms(); };
  radio->start();
  const Peripheral::Central phone{QUuid::createUuid(), 182};
  world.subscribe(phone);
  {
    // The guard lasts through send(). The mutex is not recursive, so onCodeChange must not run on
    // this thread meanwhile.
    std::lock_guard guard(lock);
    world.send(phone, QJsonObject{{"t", "pair"}, {"code", code}, {"phone", "P1"}, {"name", "Anna"}}, 1);
  }
  const auto heard = [&] { return world.messagesFor(phone.identifier); };
  ASSERT_TRUE(spinUntil([&] { return !heard().empty(); }));

  window.show();
  const QString editor = app("Editor");  // the fixture program with a picture
  const QModelIndex row = window.programs()->index(window.programs()->row(editor));
  QTest::mouseClick(window.table()->viewport(), Qt::LeftButton, {}, window.table()->visualRect(row).center());
  // Lists without items are passed over; an empty object means that nothing fitting has come yet.
  const auto sent = [&]() -> QJsonObject {
    for (const QJsonObject& m : heard()) {
      if (m.value("t") == "programs" && !m.value("items").toArray().isEmpty()) return m;
    }
    return {};
  };
  ASSERT_TRUE(spinUntil([&] { return !sent().isEmpty(); }, 20));
  EXPECT_EQ(sent().value("items").toArray().first().toObject().value("id").toString(), editor);
  EXPECT_EQ(sent().value("cols").toInt(), 4);
  EXPECT_EQ(sent().value("rows").toInt(), 2);
  // Its picture follows; the link may only stop once the main thread drew it.
  const auto pictured = [&] {
    for (const QJsonObject& m : heard()) {
      if (m.value("t") == "programs" && m.contains("items") && m.value("items").toArray().first().toObject().contains("icon")) return true;
    }
    return false;
  };
  EXPECT_TRUE(spinUntil(pictured, 30));
  // Lets go of the radio while the window, the map and the world still exist.
  radio.reset();
}

}  // namespace
