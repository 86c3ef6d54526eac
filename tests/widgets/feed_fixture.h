#pragma once

#include "tests/language/language_fixture.h"
#include "tests/widgets/setup_fixture.h"
#include "widgets/board_feed.h"
#include "widgets/board_feed_testing.h"
#include "widgets/widget_setup.h"

#include <QJsonArray>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <set>

// A feed of the test's own: settings in memory and a file of its own, clocks
// the test moves, and no service or tool reachable until the test names one.
class FeedFixture : public LanguageFixture {
protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    ASSERT_TRUE(dir.isValid());
    setup = std::make_unique<WidgetSetup>(dir.filePath("sources.json"), std::make_shared<MemoryCredentials>());
  }
  void TearDown() override {
    feed_.reset();
    LanguageFixture::TearDown();
  }

  // Nothing answers at the default origins: port 9 of loopback is closed.
  BoardFeed::Places places() {
    BoardFeed::Places p;
    p.setup = setup.get();
    p.geocoding = p.forecast = p.steam = QStringLiteral("http://127.0.0.1:9");
    p.nvidiaSmi = {};
    p.lspci = dir.filePath("no-lspci");
    p.sys = dir.filePath("no-sys");
    p.steady = [clock = steady] { return clock->load(); };
    p.wall = [clock = wall] { return clock->load(); };
    return p;
  }

  // Made on first use from places(); tests change `changes` before that.
  BoardFeed& feed() {
    if (!feed_) {
      BoardFeed::Places p = places();
      if (changes) changes(p);
      feed_ = std::make_unique<BoardFeed>(std::move(p));
    }
    return *feed_;
  }

  // The board after one refresh with `kinds` placed.
  QJsonObject board(const std::set<QString>& kinds) {
    feed().note(kinds);
    BoardFeed::Testing::settle(feed());
    return feed().message();
  }

  void advance(double seconds) { steady->store(steady->load() + seconds); }

  QTemporaryDir dir;
  std::unique_ptr<WidgetSetup> setup;
  std::shared_ptr<std::atomic<double>> steady = std::make_shared<std::atomic<double>>(1000);
  std::shared_ptr<std::atomic<double>> wall = std::make_shared<std::atomic<double>>(1.7e9);
  std::function<void(BoardFeed::Places&)> changes;

private:
  std::unique_ptr<BoardFeed> feed_;
};
