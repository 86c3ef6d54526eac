#include "widgets/widget_setup.h"

#include "platform/core/serial_queue.h"
#include "tests/widgets/setup_fixture.h"

#include <atomic>
#include <chrono>
#include <latch>
#include <memory>
#include <semaphore>
#include <thread>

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

// A user's new secret written while the background move waits on the
// store's prompt is what the store keeps once the prompt is answered: the
// move's older clear-text copy never lands on top of it.
TEST_F(WidgetSetupThreadsTest, ANewSecretWrittenDuringAHeldMoveIsTheOneKept) {
  put(R"({"discordSecret": "s-old"})");
  auto store = std::make_shared<MemoryCredentials>();
  auto prompt = std::make_shared<std::binary_semaphore>(0);
  auto entered = std::make_shared<std::binary_semaphore>(0);
  auto writing = std::make_shared<std::binary_semaphore>(0);
  auto first = std::make_shared<std::atomic<bool>>(true);
  store->onStore = [prompt, entered, writing, first] {
    if (!first->exchange(false)) return writing->release();
    entered->release();
    prompt->acquire();
  };
  WidgetSetup setup(file(), store);
  std::thread mover([&setup] { setup.moveClearCredentials(30); });
  ASSERT_TRUE(entered->try_acquire_for(std::chrono::seconds(30)));

  std::thread writer([&setup] { setup.write("discordSecret", "s-new"); });
  // A write that overtakes the held move reaches the store now; one ordered
  // behind it waits for the prompt. Either way the prompt is answered next.
  (void)writing->try_acquire_for(std::chrono::seconds(1));
  prompt->release();
  writer.join();
  mover.join();
  EXPECT_EQ(store->find("discordSecret"), "s-new");
  EXPECT_EQ(setup.read("discordSecret"), "s-new");
  EXPECT_FALSE(bytes().contains("s-old"));
}

}  // namespace
