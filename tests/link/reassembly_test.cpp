#include "link/reassembly.h"
#include "tests/link/hand_chunks.h"

#include <gtest/gtest.h>

namespace {

constexpr qsizetype kCost = Reassembly::kPartCost;

using HandChunks::chunk;

TEST(Reassembly, JoinsInAnyOrderAndCountsOnlyWhatItHolds) {
  Reassembly table;
  EXPECT_FALSE(table.push(chunk(3, 2, 3, "cc")));
  EXPECT_FALSE(table.push(chunk(3, 0, 3, "a")));
  EXPECT_FALSE(table.push(chunk(3, 0, 3, "aa")));  // replaces, does not add
  EXPECT_EQ(table.bytes(), 4 + 2 * kCost);
  EXPECT_FALSE(table.push(chunk(3, 3, 3, "x")));   // index not below count
  EXPECT_FALSE(table.push(QByteArray("\x03\x00", 2)));
  EXPECT_EQ(table.bytes(), 4 + 2 * kCost);
  EXPECT_EQ(table.push(chunk(3, 1, 3, "b")), QByteArray("aabcc"));
  EXPECT_EQ(table.bytes(), 0);
  EXPECT_EQ(table.boxes(), 0u);
}

TEST(Reassembly, AReusedIdWithAnotherCountStartsAfresh) {
  Reassembly table;
  EXPECT_FALSE(table.push(chunk(4, 2, 3, "old")));
  EXPECT_FALSE(table.push(chunk(4, 1, 2, "new")));
  EXPECT_EQ(table.bytes(), 3 + kCost);
  EXPECT_EQ(table.push(chunk(4, 0, 2, "x")), QByteArray("xnew"));
  EXPECT_EQ(table.bytes(), 0);
}

TEST(Reassembly, BeyondItsBoundTheOldestBoxesGoFirst) {
  Reassembly table(3 * kCost + 10);
  EXPECT_FALSE(table.push(chunk(1, 0, 2, "1111")));
  EXPECT_FALSE(table.push(chunk(2, 0, 2, "2222")));
  EXPECT_FALSE(table.push(chunk(3, 0, 2, "3333")));  // 12 bytes: box 1 goes
  EXPECT_EQ(table.bytes(), 8 + 2 * kCost);
  EXPECT_FALSE(table.push(chunk(1, 1, 2, "x")));     // box 1 is gone: a new box
  EXPECT_EQ(table.push(chunk(2, 1, 2, "!")), QByteArray("2222!"));
  EXPECT_EQ(table.push(chunk(3, 1, 2, "?")), QByteArray("3333?"));
  // A message larger than the bound cannot wait at all.
  Reassembly small(kCost + 3);
  EXPECT_FALSE(small.push(chunk(9, 0, 2, "toolong")));
  EXPECT_EQ(small.boxes(), 0u);
  EXPECT_EQ(small.bytes(), 0);
}

// Chunks with little or no payload cost memory all the same: the bound holds
// for a flood of them on every id.
TEST(Reassembly, FloodsOfSmallChunksOnEveryIdStayWithinTheBound) {
  const QByteArray payloads[] = {QByteArray(), QByteArray("x")};
  for (const QByteArray& payload : payloads) {
    SCOPED_TRACE(payload.size());
    Reassembly table;
    for (int index = 0; index < 200; ++index)
      for (int id = 0; id < 256; ++id) EXPECT_FALSE(table.push(chunk(static_cast<std::uint8_t>(id), index, 65535, payload)));
    EXPECT_LE(table.bytes(), Reassembly::kLimit);
    EXPECT_EQ(table.bytes(), static_cast<qsizetype>(table.parts()) * (kCost + payload.size()));
    EXPECT_LT(table.parts(), 256u * 200u);
    EXPECT_GT(table.parts(), 0u);
  }
}

}  // namespace
