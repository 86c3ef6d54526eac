#include "tests/widgets/photo_fixture.h"

#include <QImage>

#include <atomic>
#include <semaphore>

namespace {

using PhotoThreadsTest = PhotoFixture;

TEST_F(PhotoThreadsTest, ADrawingPastItsLimitIsShownByTheNextStepWithoutDrawingAgain) {
  // The photo queue draws while the feed's queue waits for it, across a hand-over.
  for (int w : {10, 20, 30}) {
    QImage image(w, 10, QImage::Format_RGB32);
    image.fill(Qt::gray);
    ASSERT_TRUE(image.save(folder + QStringLiteral("/%1.png").arg(QChar('A' + w / 10 - 1))));
  }
  std::counting_semaphore<> gate(0);
  std::atomic<bool> hold{false};
  std::atomic<int> draws{0};
  BoardFeed::Testing::duringDraw(feed(), [&] {
    ++draws;
    if (hold) gate.acquire();
  });
  struct Step {
    bool holdIt;      // the drawing of this step waits until released
    bool releaseAfter;
    int shownWidth;   // 0: nothing new
    int drawsAfter;
  };
  const Step steps[] = {
      {true, true, 0, 1},    // A runs past the limit and finishes later
      {false, false, 10, 1},  // the next step shows A, without drawing it again
      {false, false, 20, 2},  // and the show goes on in order
      {true, false, 0, 3},   // C runs past the limit
      {false, true, 0, 3},   // and is still drawing at the next step: given up
      {false, false, 10, 4},  // the show moves on (and wraps to A)
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    hold = steps[i].holdIt;
    advance(8.5);
    feed().note({"photos"});
    BoardFeed::Testing::settle(feed());
    if (steps[i].releaseAfter) gate.release();
    const QJsonObject b = feed().message();
    EXPECT_EQ(b.contains("photo") ? shown(b).width() : 0, steps[i].shownWidth);
    EXPECT_EQ(draws.load(), steps[i].drawsAfter);
    if (i == 4) BoardFeed::Testing::settlePhotos(feed());
  }
  BoardFeed::Testing::duringDraw(feed(), {});
}

}  // namespace
