#pragma once

#include "widgets/board_feed.h"

#include <chrono>

// Test seams of the board feed and its photo frame; the program never calls them.
class BoardPhoto::Testing {
public:
  static const QList<QByteArray>& files(const BoardPhoto& photo) { return photo.files_; }
  static void settle(BoardPhoto& photo) { photo.queue_.sync([] {}); }
};

class BoardFeed::Testing {
public:
  // A refresh is waiting or running.
  static bool busy(const BoardFeed& feed) {
    const std::lock_guard guard(feed.shownLock_);
    return feed.pending_.has_value() || feed.running_;
  }
  // Returns once the feed's queue has run everything posted before.
  static void settle(BoardFeed& feed) { feed.queue_.sync([] {}); }
  // Runs at the start of every refresh, on the feed's queue (tests hold a
  // refresh there).
  static void duringRefresh(BoardFeed& feed, std::function<void()> hook) {
    const std::lock_guard guard(feed.shownLock_);
    feed.duringRefresh_ = std::move(hook);
  }
  // Seconds one refresh takes on the feed's queue, without the hops there.
  static double timedRefresh(BoardFeed& feed) {
    return feed.queue_.sync([&feed] {
      const auto start = std::chrono::steady_clock::now();
      feed.refresh();
      return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    });
  }
  // Runs on the photo queue before each drawing (tests hold a drawing there).
  static void duringDraw(BoardFeed& feed, std::function<void()> hook) {
    const std::lock_guard guard(feed.shownLock_);
    feed.duringDraw_ = std::move(hook);
  }
  // Returns once the photo queue has drawn everything posted before.
  static void settlePhotos(BoardFeed& feed) { BoardPhoto::Testing::settle(feed.photo_); }
  static QList<QByteArray> photoFiles(BoardFeed& feed) {
    return feed.queue_.sync([&feed] { return BoardPhoto::Testing::files(feed.photo_); });
  }
};
