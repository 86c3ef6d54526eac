/*
 * Checks Volume against a PulseAudio server, mostly by reading back what was set. The fixture's
 * tests change a private sink through volume_, or through pactl for states setLevel does not
 * produce. The plain tests cover the step arithmetic, absent outputs and servers, and the default
 * output.
 */
#include "platform/pulse/volume.h"
#include "tests/support/private_sink.h"

#include <gtest/gtest.h>

namespace {

class VolumeTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(sink_.loaded()) << "no PulseAudio server";
    volume_ = sink_.volume();
  }
  void setVolume(const QStringList& percents) {
    PrivateSink::pactl(QStringList{QStringLiteral("set-sink-volume"), sink_.name()} + percents);
  }

  PrivateSink sink_;
  std::unique_ptr<Volume> volume_;
};

TEST_F(VolumeTest, LevelsAreClampedAndReadBack) {
  // Out-of-range requests still succeed but are stored at the nearest bound: 130 reads back as 100
  // and -5 as 0.
  for (const auto& [set, expected] : {std::pair{98, 98}, {0, 0}, {100, 100}, {3, 3}, {130, 100}, {-5, 0}}) {
    ASSERT_TRUE(volume_->setLevel(set)) << set;
    ASSERT_EQ(volume_->read(), (Volume::State{expected, false})) << set;
  }
}

TEST_F(VolumeTest, AnOutputAboveItsNormalVolumeReadsAsHundred) {
  setVolume({QStringLiteral("130%")});
  // The third value tells this state from a plain 100, which the capped level alone cannot.
  ASSERT_EQ(volume_->read(), (Volume::State{100, false, true}));
}

TEST(VolumeSteps, AStepUpNeverLowersAndDownFromBeyondGoesBelowTheNormalVolume) {
  const struct {
    Volume::State now;
    int step;
    // No value means no level fits: from beyond 100, a step up capped at 100 would lower the
    // sound. Otherwise the sum is clamped, so 98 + 6 gives 100 and 3 - 6 gives 0.
    std::optional<int> level;
  } cases[] = {
      {{44, false, false}, 6, 50},  {{98, false, false}, 6, 100}, {{100, false, false}, 6, 100},
      {{100, false, true}, 6, std::nullopt}, {{100, true, true}, -6, 94}, {{3, false, false}, -6, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(Volume::stepped(c.now, c.step), c.level) << c.now.level << " " << c.step;
}

TEST_F(VolumeTest, SettingTheLevelKeepsTheBalance) {
  setVolume({QStringLiteral("80%"), QStringLiteral("40%")});
  // The level applies to the louder channel, and the other follows in proportion: 80/40 becomes
  // 40/20.
  ASSERT_TRUE(volume_->setLevel(40));
  const QString shown = PrivateSink::pactl({QStringLiteral("get-sink-volume"), sink_.name()});
  EXPECT_TRUE(shown.contains(QStringLiteral("40%")) && shown.contains(QStringLiteral("20%"))) << shown.toStdString();
}

TEST_F(VolumeTest, MuteIsSetAndCleared) {
  ASSERT_TRUE(volume_->setLevel(50));
  ASSERT_TRUE(volume_->setMuted(true));
  EXPECT_EQ(volume_->read(), (Volume::State{50, true}));
  ASSERT_TRUE(volume_->setMuted(false));
  EXPECT_EQ(volume_->read(), (Volume::State{50, false}));
}

TEST(VolumeServer, AMissingOutputOrServerGivesNoValue) {
  auto missing = Volume::pulse("no_such_output", 5);
  EXPECT_FALSE(missing->read());
  EXPECT_FALSE(missing->setLevel(10));
  EXPECT_FALSE(missing->setMuted(true));

  const QByteArray saved = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", "unix:/nonexistent/pulse-native");
  // EXPECT does not leave the test on failure, so the line after it still runs.
  EXPECT_FALSE(Volume::pulse({}, 5)->read());
  qputenv("PULSE_SERVER", saved);
}

TEST(VolumeServer, TheDefaultOutputIsRead) {
  // The default output's level is not known here, so only its range is checked.
  const std::optional<Volume::State> state = Volume::system().read();
  ASSERT_TRUE(state);
  EXPECT_GE(state->level, 0);
  EXPECT_LE(state->level, 100);
}

}  // namespace
