// The volume may be read and changed from any queue at once: every call has
// its own connection to the sound server.
#include "platform/core/serial_queue.h"
#include "platform/pulse/volume.h"
#include "tests/support/private_sink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(VolumeThreadsTest, QueuesUseTheVolumeAtTheSameTime) {
  PrivateSink sink;
  ASSERT_TRUE(sink.loaded());
  const std::unique_ptr<Volume> volume = sink.volume();
  ASSERT_TRUE(volume->setLevel(20));
  SerialQueue reader(QStringLiteral("test.reader"));
  SerialQueue writer(QStringLiteral("test.writer"));
  std::vector<bool> reads;
  bool writes = true;
  reader.async([&] {
    for (int i = 0; i < 20; ++i) {
      const std::optional<Volume::State> state = volume->read();
      reads.push_back(state && state->level >= 20 && state->level <= 40);
    }
  });
  writer.async([&] {
    for (int level = 21; level <= 40; ++level) writes = volume->setLevel(level) && writes;
  });
  reader.sync([] {});
  writer.sync([] {});
  EXPECT_TRUE(writes);
  EXPECT_EQ(reads, std::vector<bool>(20, true));
  EXPECT_EQ(volume->read(), (Volume::State{40, false}));
}

}  // namespace
