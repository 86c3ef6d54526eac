#include "link/chunk_queue.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Messages of `chunks` chunks of 10 bytes, named by a letter.
std::vector<QByteArray> message(char name, int chunks) {
  std::vector<QByteArray> out;
  for (int i = 0; i < chunks; ++i) out.push_back(QByteArray(9, name) + QByteArray::number(i));
  return out;
}

std::string names(ChunkQueue queue) {
  std::string out;
  while (!queue.empty()) {
    out += queue.front().chunk[0];
    queue.pop();
  }
  return out;
}

TEST(ChunkQueue, BeyondItsBoundDropsTheOldestPushesThatHaveNotStarted) {
  ChunkQueue queue(60);
  queue.append(message('s', 2), std::nullopt, ChunkQueue::Kind::replaceable);   // a push whose first chunk goes out
  queue.pop();
  queue.append(message('a', 2), std::nullopt, ChunkQueue::Kind::kept);  // an answer
  queue.append(message('b', 2), std::nullopt, ChunkQueue::Kind::replaceable);
  queue.append(message('c', 1), std::nullopt, ChunkQueue::Kind::replaceable);
  EXPECT_EQ(names(queue), "saabbc");
  queue.append(message('d', 2), std::nullopt, ChunkQueue::Kind::replaceable);   // 80 bytes: "b" goes whole
  EXPECT_EQ(names(queue), "saacdd");
  EXPECT_EQ(queue.bytes(), 60);
  queue.append(message('p', 3), std::nullopt, ChunkQueue::Kind::kept);  // then "c", then "d"
  EXPECT_EQ(names(queue), "saappp");
  queue.append(message('q', 2), std::nullopt, ChunkQueue::Kind::kept);  // nothing left to drop
  EXPECT_EQ(names(queue), "saapppqq");
}

TEST(ChunkQueue, ClearingForADeliveryKeepsTheMessageGoingOut) {
  struct Case {
    int sentOfFirst;
    std::string left;
  };
  const Case cases[] = {{0, ""}, {1, "aa"}, {2, "a"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentOfFirst);
    ChunkQueue queue;
    queue.append(message('a', 3), QUuid::createUuid(), ChunkQueue::Kind::kept);
    queue.append(message('b', 2), std::nullopt, ChunkQueue::Kind::kept);
    for (int i = 0; i < c.sentOfFirst; ++i) queue.pop();
    queue.clearAllButStarted();
    EXPECT_EQ(names(queue), c.left);
    EXPECT_EQ(queue.bytes(), static_cast<qsizetype>(c.left.size() * 10));
  }
}

TEST(ChunkQueue, ARefusalWaitsUntilItsLastChunkHasGoneOrTheQueueIsCleared) {
  const QUuid phone = QUuid::createUuid(), other = QUuid::createUuid();
  ChunkQueue queue;
  EXPECT_TRUE(queue.append(message('r', 2), phone, ChunkQueue::Kind::refusal));
  EXPECT_FALSE(queue.append(message('s', 1), phone, ChunkQueue::Kind::refusal));
  EXPECT_TRUE(queue.append(message('o', 1), other, ChunkQueue::Kind::refusal));
  EXPECT_TRUE(queue.append(message('k', 1), phone, ChunkQueue::Kind::kept));
  EXPECT_EQ(names(queue), "rork");
  queue.pop(phone);
  EXPECT_TRUE(queue.refusalWaiting(phone));  // half of it is still queued
  queue.pop(phone);
  EXPECT_FALSE(queue.refusalWaiting(phone));
  EXPECT_TRUE(queue.refusalWaiting(other));
  queue.clearAllButStarted();
  EXPECT_FALSE(queue.refusalWaiting(other));
  EXPECT_TRUE(queue.append(message('r', 2), phone, ChunkQueue::Kind::refusal));
  queue.clear();
  EXPECT_FALSE(queue.refusalWaiting(phone));
}

// Each phone's own bound: its oldest pushes that have not started give way
// first; past that a new message to it is not taken in and counted, while a
// message to a phone with nothing waiting is always taken.
TEST(ChunkQueue, WhatWaitsForOnePhoneIsBoundedByItsOwnPushesFirst) {
  const qsizetype chunk = ChunkQueue::cost(QByteArray(10, 'x'));
  const QUuid phone = QUuid::createUuid(), other = QUuid::createUuid();
  ChunkQueue queue(ChunkQueue::kLimit, 4 * chunk);
  queue.append(message('p', 2), phone, ChunkQueue::Kind::replaceable);
  queue.pop();  // started: never dropped
  queue.append(message('s', 2), phone, ChunkQueue::Kind::replaceable);
  EXPECT_EQ(queue.held(phone), 3 * chunk);
  EXPECT_TRUE(queue.append(message('a', 2), phone, ChunkQueue::Kind::kept));  // "s" gives way
  EXPECT_EQ(names(queue), "paa");
  EXPECT_FALSE(queue.append(message('b', 2), phone, ChunkQueue::Kind::kept));
  EXPECT_FALSE(queue.append(message('t', 2), phone, ChunkQueue::Kind::replaceable));
  EXPECT_EQ(queue.dropped(), 2u);
  EXPECT_TRUE(queue.append(message('o', 9), other, ChunkQueue::Kind::kept));  // nothing waits for it
  EXPECT_EQ(names(queue), "poaoaooooooo");  // the phones take turns
  EXPECT_EQ(queue.held(phone), 3 * chunk);
  EXPECT_EQ(queue.held(other), 9 * chunk);
  for (int i = 0; i < 3; ++i) queue.pop(phone);
  EXPECT_EQ(queue.held(phone), 0);
  EXPECT_TRUE(queue.append(message('b', 2), phone, ChunkQueue::Kind::kept));
  queue.clear();
  EXPECT_EQ(queue.held(other), 0);
}

// The phones take turns, one chunk each; a phone the platform refuses holds
// back its own chunks only, and each phone's keep their order.
TEST(ChunkQueue, EachPhoneHasItsTurnAndARefusedPhoneHoldsBackOnlyItsOwn) {
  const QUuid p = QUuid::createUuid(), q = QUuid::createUuid();
  ChunkQueue queue;
  queue.append(message('a', 2), p, ChunkQueue::Kind::kept);
  queue.append(message('b', 1), p, ChunkQueue::Kind::kept);
  queue.append(message('q', 1), q, ChunkQueue::Kind::kept);
  EXPECT_EQ(names(queue), "aqab");
  const ChunkQueue::Entry* next = queue.next({p});
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->chunk, message('q', 1)[0]);
  queue.pop(q);
  EXPECT_EQ(queue.next({p}), nullptr);
  EXPECT_EQ(queue.next()->chunk, message('a', 2)[0]);
}

// A message to every phone goes out once what came before it for any phone
// has gone, and before what came after it: no phone sees them out of order.
TEST(ChunkQueue, AMessageToEveryPhoneKeepsItsPlaceForEachPhone) {
  const QUuid p = QUuid::createUuid(), q = QUuid::createUuid();
  ChunkQueue queue;
  queue.append(message('a', 1), p, ChunkQueue::Kind::kept);
  queue.append(message('e', 2), std::nullopt, ChunkQueue::Kind::kept);
  queue.append(message('q', 1), q, ChunkQueue::Kind::kept);
  queue.append(message('b', 1), p, ChunkQueue::Kind::kept);
  EXPECT_EQ(names(queue), "aeeqb");
  // While p's earlier message is refused, neither the message to everyone
  // nor q's later one may pass it.
  EXPECT_EQ(queue.next({p}), nullptr);
  queue.pop(p);
  EXPECT_EQ(queue.next({q})->chunk, message('e', 2)[0]);
  // While the message to everyone is refused, its later ones wait.
  EXPECT_EQ(queue.next({QUuid()}), nullptr);
}

}  // namespace
