/*
 * Exercises the serial queue, the main thread's queue and the holder that passes a worker's result
 * to a waiting thread. The tests post tasks that write to plain local variables and then call
 * sync, which waits behind the tasks posted earlier; this both orders the accesses and keeps the
 * locals alive until the tasks are done. Where a task needs the main thread or a timer, the test
 * spins on a condition instead of blocking.
 */
#include "platform/core/holder.h"
#include "platform/core/main_queue.h"
#include "platform/core/serial_queue.h"
#include "tests/support/spin.h"
#include "tests/support/timer_turns.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Runs a nested event loop for `ms`, as a pause that keeps serving events does.
void pauseServingEvents(int ms) {
  QEventLoop loop;
  // The loop is also the timer's receiver, so the quit is delivered to this nested loop and ends
  // this pause only.
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

TEST(SerialQueue, RunsTasksInOrderOnItsOwnThread) {
  SerialQueue queue(QStringLiteral("zantovel.test"));
  std::vector<int> seen;  // only touched on the queue
  for (int i = 0; i < 100; ++i) queue.async([&, i] { seen.push_back(i); });
  // Runs behind the hundred tasks, so seen is complete once this returns. The values are taken on
  // the queue's thread and compared on the test's.
  const auto [onQueue, thread] = queue.sync([&] { return std::pair(queue.isCurrent(), QThread::currentThread()); });
  EXPECT_TRUE(onQueue);
  EXPECT_NE(thread, QThread::currentThread());
  EXPECT_FALSE(queue.isCurrent());
  std::vector<int> expected(100);
  for (int i = 0; i < 100; ++i) expected[i] = i;
  EXPECT_EQ(queue.sync([&] { return seen; }), expected);
}

// Threads of this process whose name is `name`.
int threadsNamed(const QByteArray& name) {
  int count = 0;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  // Linux keeps one folder per thread here. The comm file ends in a newline, hence the trimming,
  // and holds at most 15 characters, so a longer name would never match. A thread that ends during
  // the listing fails to open and is not counted.
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile comm(tasks.filePath(task + QStringLiteral("/comm")));
    if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == name) ++count;
  }
  return count;
}

// A queue nobody uses costs no thread; the first tasks, posted from many
// threads at once, start exactly one.
TEST(SerialQueue, ItsThreadStartsWithTheFirstTask) {
  {
    const SerialQueue unused(QStringLiteral("zantovel.idle"));
    // Asking must not start the thread either, as the count on the next line shows.
    EXPECT_FALSE(unused.isCurrent());
    EXPECT_EQ(threadsNamed("zantovel.idle"), 0);
  }
  SerialQueue queue(QStringLiteral("zantovel.lazy"));
  EXPECT_EQ(threadsNamed("zantovel.lazy"), 0);
  std::atomic<int> ran{0};
  std::vector<std::thread> senders;
  for (int t = 0; t < 8; ++t) senders.emplace_back([&] { queue.async([&] { ++ran; }); });
  // Once the senders are joined, all eight posts have been made, so the sync that follows runs
  // behind them and the count must be exactly 8.
  for (std::thread& sender : senders) sender.join();
  queue.sync([] {});
  EXPECT_EQ(ran.load(), 8);
  EXPECT_EQ(threadsNamed("zantovel.lazy"), 1);
}

TEST(SerialQueue, SyncOnTheQueueRunsInline) {
  SerialQueue queue(QStringLiteral("zantovel.test"));
  // The inner call is made from the queue's own thread. If it queued its task and waited, it would
  // wait for itself forever.
  const int result = queue.sync([&] { return queue.sync([] { return 41; }) + 1; });
  EXPECT_EQ(result, 42);
}

TEST(SerialQueue, KeepsEachSendersOrderUnderConcurrentPosts) {
  SerialQueue queue(QStringLiteral("zantovel.test"));
  constexpr int kThreads = 8, kEach = 500;
  // One list per sender, since only the order within a sender is promised; the 4000 tasks of
  // different senders may interleave in any way.
  std::vector<std::vector<int>> seen(kThreads);  // only touched on the queue
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t)
    senders.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) queue.async([&, t, i] { seen[t].push_back(i); });
    });
  for (auto& s : senders) s.join();
  // Checked on the queue, behind the last post. A failing ASSERT leaves only this lambda, but the
  // failure is still recorded for the test.
  queue.sync([&] {
    for (int t = 0; t < kThreads; ++t) {
      ASSERT_EQ(seen[t].size(), size_t{kEach});
      for (int i = 0; i < kEach; ++i) ASSERT_EQ(seen[t][i], i);
    }
  });
}

TEST(SerialQueue, DelayedTaskRunsAfterLaterQueuedWork) {
  SerialQueue queue(QStringLiteral("zantovel.test"));
  std::vector<char> order;  // only touched on the queue
  std::atomic<bool> done{false};
  queue.asyncAfter(0.05, [&] {
    order.push_back('d');
    done = true;
  });
  // Posted after the delayed task but due at once, so 'a' must come before 'd'.
  queue.async([&] { order.push_back('a'); });
  ASSERT_TRUE(spinUntil([&] { return done.load(); }));
  EXPECT_EQ(queue.sync([&] { return order; }), (std::vector<char>{'a', 'd'}));
}

TEST(SerialQueue, RepeatingTimerStopsWhenCancelled) {
  SerialQueue queue(QStringLiteral("zantovel.test"));
  std::atomic<int> runs{0};
  auto timer = queue.every(0.01, [&] { ++runs; });
  ASSERT_TRUE(spinUntil([&] { return runs >= 3; }));
  timer->cancel();
  // A run may be under way when cancel is called from this thread. The sync waits for it, so the
  // count taken here is final if the timer has really stopped.
  const int atCancel = queue.sync([&] { return runs.load(); });
  // Turns of twice the timer's period on its queue: a live timer would run before each.
  const auto passed = queue.sync([] { return afterTurns(3, 0.02); });
  ASSERT_TRUE(spinUntil([&] { return passed->load(); }, 30));
  EXPECT_EQ(queue.sync([&] { return runs.load(); }), atCancel);
}

TEST(Main, HopsFromAWorkerAndBack) {
  SerialQueue queue(QStringLiteral("zantovel.test"));
  std::atomic<bool> done{false};
  // A plain bool is enough: the write happens before done is stored, and the test reads it only
  // after loading done as true.
  bool onMainInside = false;  // written on the main thread, read after the hop
  int answer = 0;
  queue.async([&] {
    answer = Main::sync([&] {
      onMainInside = Main::isCurrent();
      return 7;
    });
    done = true;
  });
  // The worker is blocked in Main::sync until the main thread runs its lambda, so a wait here that
  // served no events would never end.
  ASSERT_TRUE(spinUntil([&] { return done.load(); }));
  EXPECT_TRUE(onMainInside);
  EXPECT_EQ(queue.sync([&] { return answer; }), 7);
  EXPECT_EQ(Main::sync([] { return 3; }), 3);  // inline on the main thread
}

TEST(Main, TasksNeverOverlapWhileOnePausesServingEvents) {
  std::vector<std::string> order;  // main thread only
  bool otherEventsServed = false;
  Main::async([&] {
    order.push_back("first begins");
    // Due well within the pause of 60 ms, so it is the nested loop that serves it. The queued
    // "second" must be held back during that same time.
    QTimer::singleShot(5, [&] { otherEventsServed = true; });
    pauseServingEvents(60);
    order.push_back("first ends");
  });
  Main::async([&] { order.push_back("second"); });
  SerialQueue queue(QStringLiteral("zantovel.test"));
  // Posted from another thread and after "second" is already in line, so it comes last however
  // soon the worker runs.
  queue.async([&] { Main::async([&] { order.push_back("third"); }); });
  ASSERT_TRUE(spinUntil([&] { return order.size() == 4; }));
  EXPECT_EQ(order, (std::vector<std::string>{"first begins", "first ends", "second", "third"}));
  EXPECT_TRUE(otherEventsServed);
}

TEST(Holder, TimedWaitSeesTheWorkersResult) {
  // Shared with the worker, so the holder lives until both sides have let go of it. The text is
  // written before finish, which is what lets the waiting side read it without a lock.
  auto holder = std::make_shared<Holder>();
  std::thread worker([holder] {
    holder->text = QStringLiteral("filled");
    holder->finish();
  });
  ASSERT_TRUE(holder->wait(10));
  EXPECT_EQ(holder->text, QStringLiteral("filled"));
  worker.join();
}

TEST(Holder, TimesOutWhenNobodyFinishes) {
  auto holder = std::make_shared<Holder>();
  // The wait gives up while the holder is still unfinished. The thread below then owns a share of
  // its own, so its late finish still meets a living object.
  EXPECT_FALSE(holder->wait(0.02));
  // A late worker writes into a box that is no longer read.
  std::thread late([holder] {
    holder->data = QByteArray("late");
    holder->finish();
  });
  late.join();
}

}  // namespace
