/*
 * Checks how part messages from several phones share one memory bound, with a smaller bound for
 * each phone inside it. Each push names the phone, gives one chunk and says whether the phone is a
 * stranger; it yields the joined message once the last missing chunk arrives, and nothing before
 * that. The byte counts include a fixed cost per part, so the bounds here are built from payload
 * plus kCost.
 */
#include "link/reassemblies.h"
#include "tests/link/hand_chunks.h"

#include <gtest/gtest.h>

namespace {

constexpr qsizetype kCost = Reassembly::kPartCost;

using HandChunks::chunk;

const QUuid kPaired = QUuid::createUuid();
const QUuid kFirst = QUuid::createUuid(), kSecond = QUuid::createUuid(), kThird = QUuid::createUuid();

// Room for three one-part messages of four bytes over all phones.
constexpr qsizetype kRoom = 3 * (4 + kCost);

TEST(Reassemblies, BeyondTheBoundOverAllPhonesStrangersOldestPartMessagesGoFirst) {
  Reassemblies held(kRoom);
  // The paired phone's message is the oldest of all, and it survives.
  EXPECT_FALSE(held.push(kPaired, chunk(1, 0, 2, "pppp"), false));
  EXPECT_FALSE(held.push(kFirst, chunk(1, 0, 2, "1111"), true));
  EXPECT_FALSE(held.push(kSecond, chunk(1, 0, 2, "2222"), true));
  // Exactly full is still allowed. The next push would exceed the bound by 4 + kCost, which
  // dropping one stranger's message makes good.
  EXPECT_EQ(held.bytes(), kRoom);
  EXPECT_FALSE(held.push(kThird, chunk(1, 0, 2, "3333"), true));  // the first stranger's goes
  EXPECT_EQ(held.bytes(), kRoom);
  EXPECT_EQ(held.bytes(kFirst), 0);

  EXPECT_EQ(held.push(kPaired, chunk(1, 1, 2, "!"), false), QByteArray("pppp!"));
  // The paired phone's message, completed just above, has freed 4 + kCost, so this part of 1 +
  // kCost fits without pushing out another stranger's message.
  EXPECT_FALSE(held.push(kFirst, chunk(1, 1, 2, "!"), true));  // its start is gone: a new part message
  EXPECT_EQ(held.push(kSecond, chunk(1, 1, 2, "!"), true), QByteArray("2222!"));
  EXPECT_EQ(held.push(kThird, chunk(1, 1, 2, "!"), true), QByteArray("3333!"));
}

TEST(Reassemblies, WithOnlyPairedPhonesHoldingTheOldestPartMessageGoes) {
  Reassemblies held(kRoom);
  EXPECT_FALSE(held.push(kFirst, chunk(1, 0, 2, "1111"), false));
  EXPECT_FALSE(held.push(kSecond, chunk(7, 0, 2, "2222"), false));
  EXPECT_FALSE(held.push(kSecond, chunk(8, 0, 2, "2222"), false));
  EXPECT_FALSE(held.push(kThird, chunk(1, 0, 2, "3333"), false));
  EXPECT_EQ(held.bytes(), kRoom);
  EXPECT_EQ(held.bytes(kFirst), 0);
  // Message 7 was the second oldest, so its completion shows that only one message was dropped to
  // make room.
  EXPECT_EQ(held.push(kSecond, chunk(7, 1, 2, "!"), false), QByteArray("2222!"));
}

TEST(Reassemblies, EachPhoneKeepsItsOwnBoundAndForgettingAPhoneFreesItsShare) {
  Reassemblies held(Reassemblies::kLimit, 2 * (4 + kCost));
  // The third message passes this phone's own bound of two, so one of its messages goes although
  // the total has ample room.
  for (std::uint8_t id = 1; id <= 3; ++id) EXPECT_FALSE(held.push(kFirst, chunk(id, 0, 2, "1111"), true));
  EXPECT_EQ(held.bytes(kFirst), 2 * (4 + kCost));
  EXPECT_FALSE(held.push(kSecond, chunk(1, 0, 2, "2222"), true));
  EXPECT_EQ(held.bytes(), 3 * (4 + kCost));
  held.forget(kFirst);
  EXPECT_EQ(held.bytes(), 4 + kCost);
  held.clear();
  EXPECT_EQ(held.bytes(), 0);
  EXPECT_EQ(held.bytes(kSecond), 0);
}

// Many strangers each filling their own bound hold no more than the bound over all.
TEST(Reassemblies, AFloodFromManyStrangersStaysWithinTheBoundOverAll) {
  Reassemblies held;
  const QByteArray payload(500, 'x');
  for (int phone = 0; phone < 12; ++phone) {
    const QUuid stranger = QUuid::createUuid();
    // The ids cycle through 200 values while the index climbs from 0 to 10. With a count of 60000
    // no message ever completes, so only eviction can free memory.
    for (int n = 0; n < 2200; ++n)
      held.push(stranger, chunk(static_cast<std::uint8_t>(n % 200), n / 200, 60000, payload), true);
    EXPECT_LE(held.bytes(stranger), Reassembly::kLimit);
    EXPECT_LE(held.bytes(), Reassemblies::kLimit);
  }
  // Guards against a table that stays small by dropping too much: the flood must end within one
  // phone's bound of the total.
  EXPECT_GT(held.bytes(), Reassemblies::kLimit - Reassembly::kLimit);
}

}  // namespace
