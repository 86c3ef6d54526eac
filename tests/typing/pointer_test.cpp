/*
 * Drives Pointer::apply with distances and action names against a fake mouse, then checks the
 * position, warps and presses left behind. Each case has its own FakeMouse, which by the expected
 * values starts at (100, 100). Fractions of a pixel outlive a single apply call, so the order of
 * calls within a case matters.
 */
#include "tests/fakes/fake_mouse.h"
#include "typing/pointer.h"

#include <gtest/gtest.h>

namespace {

using Press = FakeMouse::Press;
using B = Mouse::Button;

TEST(PointerTest, MovesByTheDistanceAndAStillMoveSendsNothing) {
  FakeMouse mouse;
  Pointer::apply(0, 0, QStringLiteral("move"), mouse);
  EXPECT_EQ(mouse.warps, 0);
  Pointer::apply(15, -20, QStringLiteral("move"), mouse);
  EXPECT_EQ(mouse.at, QPoint(115, 80));
  EXPECT_TRUE(mouse.presses.empty());
}

TEST(PointerTest, FractionsOfSmallMovesAddUp) {
  FakeMouse mouse;
  // Ten steps of 0.25 make 2.5, of which two whole pixels show (102); ten of -0.5 make -5 (95).
  for (int i = 0; i < 10; ++i) Pointer::apply(0.25, -0.5, QStringLiteral("move"), mouse);
  EXPECT_EQ(mouse.at, QPoint(102, 95));
}

TEST(PointerTest, ARemainderIsDroppedOnceThePointerWasMovedElsewhere) {
  FakeMouse mouse;
  Pointer::apply(0.75, 0, QStringLiteral("move"), mouse);
  // Had the pointer stayed put, 0.75 + 0.5 = 1.25 would move it by one pixel. After the jump only
  // 0.5 counts, too little for a step.
  mouse.at = {10, 10};
  Pointer::apply(0.5, 0, QStringLiteral("move"), mouse);
  EXPECT_EQ(mouse.at, QPoint(10, 10));
}

TEST(PointerTest, WildDistancesStayOnTheScreen) {
  FakeMouse mouse;
  Pointer::apply(1e300, -1e300, QStringLiteral("move"), mouse);
  EXPECT_EQ(mouse.at, QPoint(1279, 0));
  // One NaN voids the whole move: the valid 1 for y is not applied either, or y would be 1.
  Pointer::apply(std::numeric_limits<double>::quiet_NaN(), 1, QStringLiteral("move"), mouse);
  EXPECT_EQ(mouse.at, QPoint(1279, 0));
}

TEST(PointerTest, ButtonsActWhereThePointerIsAndIgnoreTheDistances) {
  FakeMouse mouse;
  Pointer::apply(50, 50, QStringLiteral("down"), mouse);
  Pointer::apply(30, 0, QStringLiteral("move"), mouse);
  Pointer::apply(0, 0, QStringLiteral("up"), mouse);
  Pointer::apply(0, 0, QStringLiteral("right"), mouse);
  // Action names match by exact case, so this adds no press; neither does "click" below.
  Pointer::apply(0, 0, QStringLiteral("Right"), mouse);
  Pointer::apply(0, 0, QStringLiteral("right"), mouse);
  Pointer::apply(0, 0, QStringLiteral("click"), mouse);
  EXPECT_EQ(mouse.presses, (std::vector<Press>{{B::left, true, {100, 100}},
                                               {B::left, false, {130, 100}},
                                               {B::right, true, {130, 100}},
                                               {B::right, false, {130, 100}},
                                               {B::right, true, {130, 100}},
                                               {B::right, false, {130, 100}}}));
}

}  // namespace
