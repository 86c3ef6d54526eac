#include "widgets/widget_setup.h"

#include "platform/core/serial_queue.h"
#include "tests/widgets/setup_fixture.h"

#include <atomic>
#include <chrono>
#include <future>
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

using Unlock = Credentials::Unlock;

// The outcome of an ask, once it came.
Unlock asked(WidgetSetup& setup, const QString& key) {
  std::promise<Unlock> outcome;
  std::future<Unlock> answered = outcome.get_future();
  setup.unlock(key, [&outcome](Unlock u) { outcome.set_value(u); });
  return answered.get();
}

// The board asks for a locked credential only while a phone listens; its
// first prompt is the one every asker shares. Only the user's refusal stops
// further prompts: a store that failed to ask is asked again.
TEST_F(WidgetSetupThreadsTest, TheBoardAsksForALockedCredentialOnlyWhileAPhoneListens) {
  struct Case {
    const char* name;
    Unlock answer;
    QString then;
  };
  for (const Case& c : {Case{"opened", Unlock::opened, "K-locked"}, Case{"refused", Unlock::refused, ""},
                        Case{"failed", Unlock::failed, ""}}) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<MemoryCredentials>();
    ASSERT_TRUE(store->store("steamKey", "K-locked"));
    store->lockItem("steamKey");
    std::binary_semaphore up{0}, answer{0};
    std::atomic<bool> first = true;
    store->onUnlock = [&] {
      if (first.exchange(false)) {
        up.release();
        answer.acquire();
      }
      return c.answer;
    };
    WidgetSetup setup(file(), store);
    std::atomic<int> reloads = 0;
    setup.whenUnlocked([&reloads] { ++reloads; });
    EXPECT_EQ(setup.readForBoard("steamKey"), "");
    EXPECT_EQ(setup.readForBoard("discordSecret"), "");  // no item: nothing to unlock
    EXPECT_EQ(setup.read("steamKey"), "");
    EXPECT_EQ(store->unlocks(), 0) << "no phone listens";

    setup.phones(true);
    ASSERT_TRUE(up.try_acquire_for(std::chrono::seconds(30)));
    std::promise<Unlock> form;
    setup.unlock("steamKey", [&form](Unlock u) { form.set_value(u); });
    answer.release();
    EXPECT_EQ(form.get_future().get(), c.answer);
    EXPECT_EQ(store->unlocks(), 1) << "the form shared the board's prompt";
    EXPECT_EQ(reloads, c.answer == Unlock::opened ? 1 : 0);

    EXPECT_EQ(setup.readForBoard("steamKey"), c.then);
    EXPECT_EQ(asked(setup, "steamKey"), c.answer);
    if (c.answer == Unlock::failed)
      EXPECT_GE(store->unlocks(), 2) << "asked again";
    else
      EXPECT_EQ(store->unlocks(), 1) << "no second prompt";
  }
}

// One prompt at a time over every path: while the board's prompt is up, the
// form's ask joins it, an ask for another credential, a write and the move
// of an old clear-text secret wait for their turn, and the move never brings
// up a prompt of its own.
TEST_F(WidgetSetupThreadsTest, OnePromptAtATimeOverEveryPath) {
  put(R"({"discordSecret": "s-clear"})");
  auto store = std::make_shared<MemoryCredentials>();
  ASSERT_TRUE(store->store("steamKey", "K-1"));
  store->lockItem("steamKey");
  store->asks = true;
  std::binary_semaphore up{0}, answer{0};
  store->onUnlock = [&] {
    up.release();
    answer.acquire();
    return Unlock::opened;
  };
  std::atomic<int> stores = 0;
  store->onStore = [&stores] { ++stores; };
  WidgetSetup setup(file(), store);
  setup.phones(true);
  EXPECT_EQ(setup.readForBoard("steamKey"), "");
  ASSERT_TRUE(up.try_acquire_for(std::chrono::seconds(30)));

  std::promise<Unlock> form, other;
  setup.unlock("steamKey", [&form](Unlock u) { form.set_value(u); });
  setup.unlock("discordToken", [&other](Unlock u) { other.set_value(u); });
  std::thread writer([&setup] { EXPECT_TRUE(setup.write("discordToken", "tok")); });
  EXPECT_FALSE(setup.moveClearCredentials(0.2));
  EXPECT_EQ(setup.read("discordSecret"), "s-clear");
  EXPECT_EQ(stores, 0);
  answer.release();
  EXPECT_EQ(form.get_future().get(), Unlock::opened);
  EXPECT_EQ(other.get_future().get(), Unlock::opened);
  writer.join();
  EXPECT_EQ(store->unlocks(), 1);
  EXPECT_EQ(store->most(), 1);
  EXPECT_EQ(setup.read("steamKey"), "K-1");

  // While storing would ask, the move leaves the clear copy; then it moves it.
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_TRUE(bytes().contains("s-clear"));
  store->asks = false;
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_FALSE(bytes().contains("s-clear"));
  EXPECT_EQ(store->find("discordSecret"), "s-clear");
  EXPECT_EQ(store->unlocks(), 1);
}

}  // namespace
