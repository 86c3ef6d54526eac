#include "link/reassembly.h"

#include <gtest/gtest.h>

namespace {

QByteArray chunk(std::uint8_t id, int index, int count, const QByteArray& payload) {
  const char header[] = {static_cast<char>(id), static_cast<char>(index & 0xff), static_cast<char>(index >> 8),
                         static_cast<char>(count & 0xff), static_cast<char>(count >> 8)};
  return QByteArray(header, 5) + payload;
}

TEST(Reassembly, JoinsInAnyOrderAndCountsOnlyWhatItHolds) {
  Reassembly table;
  EXPECT_FALSE(table.push(chunk(3, 2, 3, "cc")));
  EXPECT_FALSE(table.push(chunk(3, 0, 3, "a")));
  EXPECT_FALSE(table.push(chunk(3, 0, 3, "aa")));  // replaces, does not add
  EXPECT_EQ(table.bytes(), 4);
  EXPECT_FALSE(table.push(chunk(3, 3, 3, "x")));   // index not below count
  EXPECT_FALSE(table.push(QByteArray("\x03\x00", 2)));
  EXPECT_EQ(table.bytes(), 4);
  EXPECT_EQ(table.push(chunk(3, 1, 3, "b")), QByteArray("aabcc"));
  EXPECT_EQ(table.bytes(), 0);
  EXPECT_EQ(table.boxes(), 0u);
}

TEST(Reassembly, AReusedIdWithAnotherCountStartsAfresh) {
  Reassembly table;
  EXPECT_FALSE(table.push(chunk(4, 2, 3, "old")));
  EXPECT_FALSE(table.push(chunk(4, 1, 2, "new")));
  EXPECT_EQ(table.bytes(), 3);
  EXPECT_EQ(table.push(chunk(4, 0, 2, "x")), QByteArray("xnew"));
  EXPECT_EQ(table.bytes(), 0);
}

TEST(Reassembly, BeyondItsBoundTheOldestBoxesGoFirst) {
  Reassembly table(10);
  EXPECT_FALSE(table.push(chunk(1, 0, 2, "1111")));
  EXPECT_FALSE(table.push(chunk(2, 0, 2, "2222")));
  EXPECT_FALSE(table.push(chunk(3, 0, 2, "3333")));  // 12 bytes: box 1 goes
  EXPECT_EQ(table.bytes(), 8);
  EXPECT_FALSE(table.push(chunk(1, 1, 2, "x")));     // box 1 is gone: a new box
  EXPECT_EQ(table.push(chunk(2, 1, 2, "!")), QByteArray("2222!"));
  EXPECT_EQ(table.push(chunk(3, 1, 2, "?")), QByteArray("3333?"));
  // A message larger than the bound cannot wait at all.
  Reassembly small(3);
  EXPECT_FALSE(small.push(chunk(9, 0, 2, "toolong")));
  EXPECT_EQ(small.boxes(), 0u);
  EXPECT_EQ(small.bytes(), 0);
}

}  // namespace
