#include "platform/images/icon_theme.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Vector drawings only: Qt hands large raster conversions and scalings to its
// own thread pool, whose hand-over ThreadSanitizer cannot see.
TEST(IconThemeThreads, DrawsFromManyThreadsAtOnce) {
  IconTheme::setSearchRoots({QStringLiteral(ZANTOVEL_FIXTURES "/icons")});
  IconTheme::setThemeName(QStringLiteral("Fixture"));
  const QImage expected = IconTheme::render("sized", QSize(64, 64));
  ASSERT_FALSE(expected.isNull());
  std::vector<std::thread> threads;
  std::vector<int> equal(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &equal, &expected] {
      for (int i = 0; i < 20; ++i) {
        if (i % 5 == 0) IconTheme::setThemeName(QStringLiteral("Fixture"));
        if (IconTheme::render("sized", QSize(64, 64)) == expected) ++equal[t];
        IconTheme::symbolicNames();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(equal, std::vector<int>(4, 20));
  IconTheme::setSearchRoots({});
}

}  // namespace
