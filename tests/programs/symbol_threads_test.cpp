/*
 * Draws pictures and searches from four threads at once over one fixture, which is made before
 * they start and outlives them.
 */
#include "programs/symbol_catalog.h"

#include "tests/programs/xdg_fixture.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

TEST(SymbolCatalogThreads, PicturesAndSearchesFromManyThreads) {
  XdgFixture xdg;
  std::vector<std::thread> threads;
  std::vector<std::optional<QString>> pictures(4);
  std::vector<int> found(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &pictures, &found] {
      for (int i = 0; i < 10; ++i) {
        // The last round, 9, is odd, so each slot ends up holding "go-next".
        pictures[t] = SymbolCatalog::jpeg(i % 2 ? "go-next" : "edit-copy");
        found[t] += int(SymbolCatalog::matching("go next").size());
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 4; ++t) {
    EXPECT_EQ(pictures[t], SymbolCatalog::jpeg("go-next"));
    EXPECT_EQ(found[t], 10);
  }
}

}  // namespace
