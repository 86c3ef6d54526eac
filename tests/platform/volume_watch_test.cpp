#include "platform/volume_watch.h"
#include "tests/support/private_pulse.h"
#include "tests/support/spin.h"

#include <gtest/gtest.h>

namespace {

TEST(VolumeWatch, FollowsChangesAndComesBackWithARestartedServerNeverReportingAStaleLevel) {
  PrivatePulse server({QStringLiteral("watched")});
  ASSERT_TRUE(server.running()) << "pulseaudio did not start";
  qputenv("PULSE_SERVER", server.server());
  server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("watched"), QStringLiteral("37%")});

  VolumeWatch watch("watched");
  ASSERT_EQ(watch.read(5), (Volume::State{37, false}));

  // A change made elsewhere a moment ago is what the next reading gives.
  server.pactl({QStringLiteral("set-sink-mute"), QStringLiteral("watched"), QStringLiteral("1")});
  EXPECT_EQ(watch.read(5), (Volume::State{37, true}));

  // While the server is away there is no reading at all, not the old one.
  server.stop();
  EXPECT_TRUE(spinUntil([&] { return !watch.read(0.2); }, 20));
  EXPECT_FALSE(watch.read(0.2));

  // A new server starts with its own level; the next reading is that one.
  ASSERT_TRUE(server.start());
  server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("watched"), QStringLiteral("61%")});
  EXPECT_EQ(watch.read(5), (Volume::State{61, false}));

  // An output that goes away reads as none; one that is missing from the start too.
  server.pactl({QStringLiteral("unload-module"), QStringLiteral("module-null-sink")});
  EXPECT_TRUE(spinUntil([&] { return !watch.read(5); }, 20));
  VolumeWatch missing("zantovel_no_such_output");
  EXPECT_FALSE(missing.read(5));
}

}  // namespace
