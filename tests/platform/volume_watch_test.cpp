#include "platform/pulse/volume_watch.h"
#include "tests/support/private_pulse.h"
#include "tests/support/spin.h"

#include <gtest/gtest.h>

#include <signal.h>

namespace {

TEST(VolumeWatch, FollowsChangesAndComesBackWithARestartedServerNeverReportingAStaleLevel) {
  PrivatePulse server({QStringLiteral("watched"), QStringLiteral("other")});
  ASSERT_TRUE(server.running()) << "pulseaudio did not start";
  qputenv("PULSE_SERVER", server.server());
  server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("watched"), QStringLiteral("37%")});

  VolumeWatch watch("watched");
  ASSERT_EQ(watch.read(5), (Volume::State{37, false}));

  // A change made elsewhere is what the readings give once the server has
  // reported it; one made here is what the very next reading gives.
  server.pactl({QStringLiteral("set-sink-mute"), QStringLiteral("watched"), QStringLiteral("1")});
  EXPECT_TRUE(spinUntil([&] { return watch.read(5) == Volume::State{37, true}; }, 20));
  ASSERT_TRUE(Volume::pulse("watched", 5)->setLevel(52));
  EXPECT_EQ(watch.read(5), (Volume::State{52, true}));
  ASSERT_TRUE(Volume::pulse("watched", 5)->setMuted(false));
  EXPECT_EQ(watch.read(5), (Volume::State{52, false}));
  // The default output is followed as the server names another.
  VolumeWatch standard("");
  EXPECT_EQ(standard.read(5), (Volume::State{52, false}));
  server.pactl({QStringLiteral("set-sink-volume"), QStringLiteral("other"), QStringLiteral("20%")});
  server.pactl({QStringLiteral("set-default-sink"), QStringLiteral("other")});
  EXPECT_TRUE(spinUntil([&] { return standard.read(5) == Volume::State{20, false}; }, 20));

  // While nothing changes the last answer stands, without a question: once
  // the reports of the changes above are in, a server that answers nobody
  // still gives it at once.
  const auto quiet = [&] {
    const std::uint64_t before = watch.asked();
    return watch.read(5) == Volume::State{52, false} && watch.asked() == before;
  };
  ASSERT_TRUE(spinUntil(quiet, 20));
  ASSERT_EQ(::kill(pid_t(server.pid()), SIGSTOP), 0);
  const std::optional<Volume::State> held = watch.read(0.2);
  ::kill(pid_t(server.pid()), SIGCONT);
  EXPECT_EQ(held, (Volume::State{52, false}));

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
  EXPECT_TRUE(spinUntil([&] { return !standard.read(5); }, 20));
  EXPECT_TRUE(spinUntil([&] { return !watch.read(5); }, 20));
  VolumeWatch missing("zantovel_no_such_output");
  EXPECT_FALSE(missing.read(5));
}

}  // namespace
