/*
 * Checks the framing of messages from both sides: split() cuts a message into chunks with a 5-byte
 * header, and push() gathers them in a table by id until the last missing one returns the whole.
 * Broken, repeated and stale chunks are built by hand. The last test gives selfTest() faulty
 * splitters and pushers to see that it notices.
 */
#include "link/frame.h"
#include "tests/link/hand_chunks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using HandChunks::chunk;
using HandChunks::header;

// The count is the bytes divided by the size, rounded up, and at least one: 46 bytes at 15 give 4
// chunks, the last with 46 - 45 = 1 byte. A 16-bit count ends at 65535, so a message needing 65536
// chunks gives an empty list.
TEST(FrameSplit, ChunkCountsAndLayout) {
  struct Case {
    qsizetype bytes;
    int size;
    size_t chunks;
    qsizetype lastPayload;
  };
  const Case cases[] = {
      {0, 15, 1, 0},                 // header only
      {45, 15, 3, 15},               // exact multiple: the last chunk is full
      {46, 15, 4, 1},                // one byte more: a fourth chunk of one byte
      {3, 0, 3, 1},                  // size 0 counts as 1
      {3, -7, 3, 1},                 // so does a negative size
      {65535 * 15, 15, 65535, 15},   // the largest count
      {65535 * 15 + 1, 15, 0, 0},    // one byte more is not sent at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes at size " << c.size);
    const QByteArray message(c.bytes, 'x');
    const auto chunks = Frame::split(message, c.size, 9);
    ASSERT_EQ(chunks.size(), c.chunks);
    if (chunks.empty()) continue;
    EXPECT_EQ(chunks.front().left(5), header(9, 0, static_cast<int>(c.chunks)));
    EXPECT_EQ(chunks.back().left(5), header(9, static_cast<int>(c.chunks) - 1, static_cast<int>(c.chunks)));
    EXPECT_EQ(chunks.back().size() - 5, c.lastPayload);
  }
}

TEST(FramePush, ReassemblesInAnyOrder) {
  QByteArray message;
  // Steps of 7 run through all 256 byte values, zero among them, so text handling that stops at a
  // zero byte would show.
  for (int i = 0; i < 1000; ++i) message.append(static_cast<char>(i * 7));
  auto chunks = Frame::split(message, 17, 200);
  std::reverse(chunks.begin(), chunks.end());
  // The swap leaves the last place alone, so chunk 0 still arrives last and completes the message.
  std::swap(chunks[3], chunks[40]);
  Frame::Table table;
  for (size_t i = 0; i + 1 < chunks.size(); ++i) ASSERT_FALSE(Frame::push(chunks[i], table));
  EXPECT_EQ(Frame::push(chunks.back(), table), message);
  EXPECT_TRUE(table.empty());

  // An empty message still completes, with an empty array and not nullopt.
  EXPECT_EQ(Frame::push(Frame::split({}, 15, 3).front(), table), QByteArray());
}

TEST(FramePush, DropsMalformedChunks) {
  Frame::Table table;
  table[4] = Frame::Box{2, {{0, "a"}}};
  const Frame::Table before = table;
  // In turn: shorter than a header, a count of zero, and twice an index equal to its count. None
  // may touch the box already waiting under id 4.
  for (const QByteArray& bad : {QByteArray("\x04\x00\x00\x01", 4), chunk(4, 0, 0, "x"), chunk(4, 2, 2, "x"),
                                chunk(4, 65535, 65535, "x")}) {
    EXPECT_FALSE(Frame::push(bad, table));
    EXPECT_EQ(table.size(), before.size());
    EXPECT_EQ(table[4].parts, before.at(4).parts);
  }
}

TEST(FramePush, DuplicateChunkReplacesItsPart) {
  Frame::Table table;
  EXPECT_FALSE(Frame::push(chunk(1, 0, 2, "old"), table));
  // Sent twice, part 0 still counts as one of two, and the later bytes win.
  EXPECT_FALSE(Frame::push(chunk(1, 0, 2, "ne"), table));
  EXPECT_EQ(Frame::push(chunk(1, 1, 2, "w"), table), QByteArray("new"));
}

TEST(FramePush, ReusedIdWithAnotherCountStartsAFreshBox) {
  Frame::Table table;
  // An unfinished three-chunk message leaves parts 0 and 2 behind.
  EXPECT_FALSE(Frame::push(chunk(5, 0, 3, "OLD0"), table));
  EXPECT_FALSE(Frame::push(chunk(5, 2, 3, "OLD2"), table));
  // A two-chunk message under the same id must not borrow the stale part 0.
  EXPECT_FALSE(Frame::push(chunk(5, 1, 2, "new1"), table));
  EXPECT_EQ(Frame::push(chunk(5, 0, 2, "new0"), table), QByteArray("new0new1"));
  EXPECT_TRUE(table.empty());
}

TEST(FramePush, SameIdSameCountSharesOneBox) {
  // The table is keyed by id alone: two senders using one id mix by index.
  Frame::Table table;
  EXPECT_FALSE(Frame::push(chunk(8, 0, 2, "A0"), table));
  EXPECT_FALSE(Frame::push(chunk(8, 0, 2, "B0"), table));
  EXPECT_EQ(Frame::push(chunk(8, 1, 2, "A1"), table), QByteArray("B0A1"));
}

TEST(FrameSelfTest, PassesAndNamesEachBrokenStep) {
  EXPECT_EQ(Frame::selfTest(), std::nullopt);

  // Ignores the size asked for and cuts at 100, so the number of chunks is off.
  const Frame::Splitter oneChunk = [](const QByteArray& m, int, std::uint8_t id) {
    return Frame::split(m, 100, id);
  };
  const Frame::Pusher eager = [](const QByteArray& c, Frame::Table&) { return std::optional(c.mid(5)); };
  // Finishes at the right moment but with the wrong bytes, unlike the eager one, which answers
  // after any chunk.
  const Frame::Pusher garbling = [](const QByteArray& c, Frame::Table& t) {
    auto joined = Frame::push(c, t);
    return joined ? std::optional(QByteArray("BA")) : joined;
  };
  EXPECT_EQ(Frame::selfTest(oneChunk, &Frame::push), QStringLiteral("Rahmenzahl falsch"));
  EXPECT_EQ(Frame::selfTest(&Frame::split, eager), QStringLiteral("Rahmen zu früh fertig"));
  EXPECT_EQ(Frame::selfTest(&Frame::split, garbling), QStringLiteral("Rahmen falsch zusammengesetzt"));
}

}  // namespace
