/*
 * Checks reading and changing the volume of a sound output, and the stats message that gathers the
 * readings of a Machine. The levels are set from outside with pactl and read back through
 * Machine::sound, or changed through Machine::turn and then read back. A change made by pactl
 * arrives with a delay, so later reads of it wait in a loop, while the effect of turn is expected
 * at once.
 */
#include "machine_fixture.h"

#include "machine/stats_message.h"
#include "tests/support/private_sink.h"
#include "tests/support/spin.h"

namespace {

void setOutput(const PrivateSink& output, const char* level, const char* mute) {
  PrivateSink::pactl({QStringLiteral("set-sink-volume"), output.name(), QLatin1String(level)});
  PrivateSink::pactl({QStringLiteral("set-sink-mute"), output.name(), QLatin1String(mute)});
}

// On a null output of the test's own, so that parallel tests never turn each
// other's volume.
class Sound : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(output_.loaded()) << "no sound server"; }
  void set(const char* level, const char* mute) { setOutput(output_, level, mute); }
  QByteArray name() const { return output_.name().toUtf8(); }
  std::pair<double, bool> now() const {
    const Machine::Sound s = Machine::sound(name());
    return {s.level, s.muted};
  }

  PrivateSink output_;
};

TEST_F(Sound, ReadsTheLevelAndTheMuteSwitch) {
  set("44%", "0");
  EXPECT_EQ(now(), std::pair(44.0, false));
  // A change made elsewhere reads once the server's report of it is in.
  set("44%", "1");
  EXPECT_TRUE(spinUntil([&] { return now() == std::pair(44.0, true); }, 20));
  set("130%", "0");
  // The server accepts 130%, but the level reported ends at 100.
  EXPECT_TRUE(spinUntil([&] { return now() == std::pair(100.0, false); }, 20));
  const Machine::Sound none = Machine::sound("zantovel_no_such_output");
  EXPECT_EQ(none.level, -1);
  EXPECT_FALSE(none.muted);
}

TEST_F(Sound, UpAndDownStepBySixWithinTheScaleAndAnythingElseTogglesMute) {
  struct Step {
    const char* op;
    std::pair<double, bool> after;
  };
  set("44%", "0");
  // The steps build on each other, starting from 44. Only the exact words "up" and "down" move the
  // level, so "Up" and the empty text switch the mute. Moving the level leaves the mute as it is:
  // "up" while muted gives 50 and still muted.
  const Step steps[] = {
      {"up", {50, false}},  {"down", {44, false}}, {"Up", {44, true}},   {"", {44, false}},
      {"mute", {44, true}}, {"up", {50, true}},    {"mute", {50, false}},
  };
  for (const Step& s : steps) {
    Machine::turn(QString::fromLatin1(s.op), name());
    EXPECT_EQ(now(), s.after) << s.op;
  }
  set("98%", "0");
  // The step has to start from the 98 that pactl has just set; from the 50 left by the loop it
  // would end at 56.
  Machine::turn(QStringLiteral("up"), name());
  EXPECT_EQ(now().first, 100);
  set("3%", "0");
  Machine::turn(QStringLiteral("down"), name());
  EXPECT_EQ(now().first, 0);
}

TEST_F(Sound, UpLeavesALevelBeyondTheNormalVolumeAndDownGoesBelowIt) {
  set("150%", "0");
  Machine::turn(QStringLiteral("up"), name());
  // Asked of pactl because now() stops at 100 and could not tell an untouched 150 from a level
  // pulled back to 100. The step down counts from 100, hence 94.
  EXPECT_TRUE(PrivateSink::pactl({QStringLiteral("get-sink-volume"), output_.name()})
                  .contains(QStringLiteral("150%")));
  Machine::turn(QStringLiteral("down"), name());
  EXPECT_EQ(now(), std::pair(94.0, false));
}

class StatsFromTheSamplers : public MachineFixture {};

TEST_F(StatsFromTheSamplers, CarryTheFixtureReadingsAndLeaveOutWhatFailed) {
  // With both sources of temperatures gone, and an output name that does not exist, these values
  // have no reading. Their keys must then be missing from the message instead of carrying a
  // placeholder such as -1.
  remove(QStringLiteral("sys/class/hwmon"));
  remove(QStringLiteral("sys/class/thermal"));
  Machine machine(places());
  const QJsonObject stats = StatsMessage::take(machine, "zantovel_no_such_output");
  EXPECT_EQ(stats[QStringLiteral("t")].toString(), QStringLiteral("stats"));
  EXPECT_EQ(stats[QStringLiteral("mem")].toDouble(), 25.0);
  EXPECT_EQ(stats[QStringLiteral("gpu")].toDouble(), 23.0);
  EXPECT_EQ(stats[QStringLiteral("memT")].toDouble(), 16318088.0 * 1024);
  EXPECT_EQ(stats[QStringLiteral("procs")].toArray().size(), 3);
  for (const char* key : {"cpuC", "gpuC", "netMs", "vol", "muted"})
    EXPECT_FALSE(stats.contains(QLatin1String(key))) << key;
}

TEST_F(StatsFromTheSamplers, CarryTheVolumeOfTheOutput) {
  const PrivateSink output;
  ASSERT_TRUE(output.loaded()) << "no sound server";
  setOutput(output, "37%", "1");
  Machine machine(places());
  const QJsonObject stats = StatsMessage::take(machine, output.name().toUtf8());
  EXPECT_EQ(stats[QStringLiteral("vol")].toDouble(), 37.0);
  EXPECT_EQ(stats[QStringLiteral("muted")].toBool(), true);
}

}  // namespace
