#include "widgets/widget_setup.h"

#include "platform/serial_queue.h"
#include "tests/widgets/setup_fixture.h"

#include <latch>
#include <memory>
#include <semaphore>

namespace {

using WidgetSetupThreadsTest = SetupFixture;

// A store that waits for the user (an unlock prompt) holds up nobody else.
TEST_F(WidgetSetupThreadsTest, AWaitingStoreBlocksNoOtherReader) {
  auto store = std::make_shared<MemoryCredentials>();
  std::binary_semaphore entered{0}, answer{0};
  WidgetSetup setup(file(), store);
  store->onStore = [&] {
    entered.release();
    answer.acquire();
  };
  SerialQueue dialog("dialog");
  dialog.async([&] { EXPECT_TRUE(setup.write("steamKey", "K")); });
  entered.acquire();

  SerialQueue board("board");
  const QString place = board.sync([&] {
    setup.write("place", "Kiel");
    return setup.read("place");
  });
  EXPECT_EQ(place, "Kiel");
  answer.release();
  dialog.sync([] {});
  EXPECT_EQ(setup.read("steamKey"), "K");
}

TEST_F(WidgetSetupThreadsTest, TheFileHoldsTheLastChangeOfEveryWriter) {
  WidgetSetup setup(file(), std::make_shared<MemoryCredentials>());
  SerialQueue first("first"), second("second");
  std::latch start(2);
  first.async([&] {
    start.arrive_and_wait();
    for (int i = 0; i <= 100; ++i) setup.write("place", QString::number(i));
  });
  second.async([&] {
    start.arrive_and_wait();
    for (int i = 0; i <= 100; ++i) {
      setup.write("folder", "/f" + QString::number(i));
      setup.write("steamKey", "k" + QString::number(i));
      EXPECT_FALSE(setup.read("place").isNull());
    }
  });
  first.sync([] {});
  second.sync([] {});
  EXPECT_EQ(stored(), (QJsonObject{{"place", "100"}, {"folder", "/f100"}}));
  EXPECT_EQ(setup.read("steamKey"), "k100");
}

// A store that never answers (a prompt left open) holds up neither the
// start nor the move for longer than its limit; the clear-text copy serves
// meanwhile, and the next move finishes the job.
TEST_F(WidgetSetupThreadsTest, AStoreThatNeverAnswersHoldsTheMoveOnlyForItsLimit) {
  put(R"({"discordSecret": "s-clear", "place": "Kiel"})");
  auto store = std::make_shared<MemoryCredentials>();
  auto prompt = std::make_shared<std::counting_semaphore<>>(0);
  store->onStore = [prompt] { prompt->acquire(); };
  WidgetSetup setup(file(), store);
  EXPECT_FALSE(setup.moveClearCredentials(0.2));
  EXPECT_EQ(setup.read("discordSecret"), "s-clear");
  EXPECT_TRUE(bytes().contains("s-clear"));

  // The prompt is answered late: the store holds the secret, and the next
  // move takes the clear copy out of the file.
  prompt->release(100);
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_EQ(store->find("discordSecret"), "s-clear");
  EXPECT_FALSE(bytes().contains("s-clear"));
  EXPECT_EQ(stored(), (QJsonObject{{"place", "Kiel"}}));
}

}  // namespace
