/*
 * Runs the link against the real program map in place of the fakes: a phone pairs, reports an
 * empty button list, receives programs and widgets, and is refused an item it was never offered.
 * The test builds the data home, the world and the radio itself and reads the answers by position,
 * so the number and order of messages matter.
 */
#include "app/radio_wiring.h"
#include "programs/program_map.h"
#include "tests/link/radio_fixture.h"

namespace {

// The link with the program's own button model and widget book.
TEST(RadioWithTheProgramModel, PairsDeliversTheGridAndLaunchesOnlyOfferedItems) {
  DataHome home;
  MemoryBluetooth world;
  std::mutex lock;
  QString code;
  const std::shared_ptr<ProgramMap> programs = RadioWiring::programs();
  ASSERT_TRUE(programs);
  auto radio = std::make_shared<Radio>(PairStore(), QStringLiteral("Desk"), world.factory(),
                                       RadioWiring::model(programs), RadioWiring::desk(programs));
  // The code is reported from the link's side while the test reads it, hence the lock.
  radio->onCodeChange = [&](const QString& c) {
    std::lock_guard guard(lock);
    code = c;
  };
  radio->start();
  const Peripheral::Central phone{QUuid::createUuid(), 182};
  world.subscribe(phone);
  auto say = [&, id = std::uint8_t{1}](const QJsonObject& message) mutable { world.send(phone, message, id++); };
  auto heard = [&] { return world.messagesFor(phone.identifier); };

  {
    std::lock_guard guard(lock);
    say({{"t", "pair"}, {"code", code}, {"phone", "P1"}, {"name", "Anna"}});
  }
  ASSERT_TRUE(spinUntil([&] { return heard().size() == 1; }));
  EXPECT_EQ(heard()[0].value("host").toString(), programs->hostID());
  EXPECT_EQ(heard()[0].value("host").toString().size(), 36);

  say({{"t", "buttons"}, {"items", QJsonArray{}}, {"phone", "P1"}});
  // Three in all: the pairing's answer, then the two that the button list brings.
  ASSERT_TRUE(spinUntil([&] { return heard().size() >= 3; }));
  EXPECT_EQ(heard()[1].value("t"), QStringLiteral("programs"));
  EXPECT_EQ(heard()[2].value("t"), QStringLiteral("widgets"));

  // Not on this phone's list: refused, and no permission is offered for it.
  say({{"t", "open"}, {"id", "o1"}, {"button", "/nowhere/app.desktop"}});
  ASSERT_TRUE(spinUntil([&] { return heard().size() >= 4; }));
  EXPECT_EQ(heard()[3], (QJsonObject{{"t", "sent"}, {"id", "o1"}, {"ok", false}}));
  // Let go while `code` and `lock`, which the callback captures by reference, still exist.
  radio.reset();
}

}  // namespace
