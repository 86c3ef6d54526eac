/*
 * Puts WidgetBook under use from several threads: two queues racing to create the shared book, and
 * a reader running against an editing main thread. Results go back through captured variables, and
 * a sync on each queue waits for its earlier work before they are checked.
 */
#include "widgets/widget_book.h"

#include "platform/core/files.h"
#include "platform/core/serial_queue.h"
#include "tests/language/language_fixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <latch>

namespace {

using WidgetBookThreadsTest = LanguageFixture;

TEST_F(WidgetBookThreadsTest, ConcurrentFirstUseCreatesOneBook) {
  SerialQueue first("first"), second("second");
  // Holds both queues until each has arrived, so the first calls come as close together as
  // possible.
  std::latch start(2);
  auto reach = [&start] {
    start.arrive_and_wait();
    return &WidgetBook::shared();
  };
  WidgetBook* a = nullptr;
  WidgetBook* b = nullptr;
  first.async([&] { a = reach(); });
  second.async([&] { b = reach(); });
  first.sync([] {});
  second.sync([] {});
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->placesCopy().size(), 2u);
}

// The link reads on its queue while the widget window edits on the main thread.
TEST_F(WidgetBookThreadsTest, ReadersAlwaysSeeAWholeBoard) {
  WidgetBook book(Files::appSupport() + "/widgets.txt");
  SerialQueue link("link");
  std::atomic<bool> editing{true};
  std::atomic<int> torn{0};
  std::atomic<int> reads{0};
  link.async([&] {
    do {
      const std::size_t places = book.placesCopy().size();
      const qsizetype items = book.message().value("items").toArray().size();
      // The board has the two defaults, plus clock while it is ticked.
      if (places < 2 || places > 3 || items < 2 || items > 3) ++torn;
      // The loop tests its condition last, so at least one read happens even if editing ends
      // first.
      ++reads;
    } while (editing);
  });
  for (int round = 0; round < 200; ++round) {
    book.set("clock", true);
    EXPECT_TRUE(book.move({"stat", 0, 0, 4, 2, 0}));
    book.set("clock", false);
  }
  editing = false;
  // Waits for the reader, which uses locals of this test by reference.
  link.sync([] {});
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
