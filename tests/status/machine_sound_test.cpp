/*
 * Checks reading and turning the volume on a real sound server, then the stats message built from
 * the samplers. Each volume test loads a null output of its own through pactl and passes its name
 * along, so the default output is left alone. The stats tests take their machine readings from the
 * fixture's files.
 */
#include "machine_fixture.h"

#include "platform/process.h"
#include "status/stats_message.h"

#include <QUuid>

namespace {

QString pactl(const QStringList& args) { return Process::run(QStringLiteral("/usr/bin/pactl"), args, 10); }

// A null output of the test's own on the test desktop's sound server, so that
// parallel tests never turn each other's volume.
class NullOutput {
 public:
  // The module is loaded with the name made just before it, so name_ has to stay declared ahead of
  // module_. pactl prints the index of the new module, which unloading needs; an empty text means
  // that loading failed.
  NullOutput()
      : name_("zantovel_status_" + QUuid::createUuid().toByteArray(QUuid::Id128).left(10)),
        module_(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                       QStringLiteral("sink_name=") + QString::fromLatin1(name_)})
                    .trimmed()) {}
  ~NullOutput() {
    if (!module_.isEmpty()) pactl({QStringLiteral("unload-module"), module_});
  }
  bool loaded() const { return !module_.isEmpty(); }
  const QByteArray& name() const { return name_; }
  void set(const char* level, const char* mute) const {
    pactl({QStringLiteral("set-sink-volume"), QString::fromLatin1(name_), QLatin1String(level)});
    pactl({QStringLiteral("set-sink-mute"), QString::fromLatin1(name_), QLatin1String(mute)});
  }

 private:
  QByteArray name_;
  QString module_;
};

class Sound : public testing::Test {
 protected:
  // A failed assertion here keeps the test body from running.
  void SetUp() override { ASSERT_TRUE(output_.loaded()) << "no sound server"; }
  void set(const char* level, const char* mute) { output_.set(level, mute); }
  std::pair<double, bool> now() const {
    const Machine::Sound s = Machine::sound(output_.name());
    return {s.level, s.muted};
  }

  NullOutput output_;
};

TEST_F(Sound, ReadsTheLevelAndTheMuteSwitch) {
  set("44%", "0");
  EXPECT_EQ(now(), std::pair(44.0, false));
  set("44%", "1");
  EXPECT_EQ(now(), std::pair(44.0, true));
  set("130%", "0");
  // Readings stop at 100 even when the output is set louder.
  EXPECT_EQ(now(), std::pair(100.0, false));
  const Machine::Sound none = Machine::sound("zantovel_no_such_output");
  // A level of -1 marks an output that could not be read, as 0 is a real level.
  EXPECT_EQ(none.level, -1);
  EXPECT_FALSE(none.muted);
}

TEST_F(Sound, UpAndDownStepBySixWithinTheScaleAndAnythingElseTogglesMute) {
  struct Step {
    const char* op;
    std::pair<double, bool> after;
  };
  set("44%", "0");
  // Each step starts from the state the one before it left. "Up" with a capital is not "up" and so
  // toggles mute, and "up" on a muted output raises the level but leaves it muted.
  const Step steps[] = {
      {"up", {50, false}},  {"down", {44, false}}, {"Up", {44, true}},   {"", {44, false}},
      {"mute", {44, true}}, {"up", {50, true}},    {"mute", {50, false}},
  };
  for (const Step& s : steps) {
    Machine::turn(QString::fromLatin1(s.op), output_.name());
    EXPECT_EQ(now(), s.after) << s.op;
  }
  set("98%", "0");
  Machine::turn(QStringLiteral("up"), output_.name());
  // 98 + 6 would be 104 and 3 - 6 would be -3; both stop at the ends of the scale.
  EXPECT_EQ(now().first, 100);
  set("3%", "0");
  Machine::turn(QStringLiteral("down"), output_.name());
  EXPECT_EQ(now().first, 0);
}

TEST_F(Sound, UpLeavesALevelBeyondTheNormalVolumeAndDownGoesBelowIt) {
  set("150%", "0");
  Machine::turn(QStringLiteral("up"), output_.name());
  // Asked of pactl directly, because Machine::sound would report 100 for 150 percent and hide a
  // change.
  EXPECT_TRUE(pactl({QStringLiteral("get-sink-volume"), QString::fromLatin1(output_.name())})
                  .contains(QStringLiteral("150%")));
  Machine::turn(QStringLiteral("down"), output_.name());
  // The step down counts from the capped reading: 100 - 6 = 94, not 150 - 6 = 144.
  EXPECT_EQ(now(), std::pair(94.0, false));
}

class StatsFromTheSamplers : public MachineFixture {};

TEST_F(StatsFromTheSamplers, CarryTheFixtureReadingsAndLeaveOutWhatFailed) {
  // Without these folders no temperature can be read, and the message has to omit such keys rather
  // than send a placeholder.
  remove(QStringLiteral("sys/class/hwmon"));
  remove(QStringLiteral("sys/class/thermal"));
  Machine machine(places());
  const QJsonObject stats = StatsMessage::take(machine, "zantovel_no_such_output");
  EXPECT_EQ(stats[QStringLiteral("t")].toString(), QStringLiteral("stats"));
  EXPECT_EQ(stats[QStringLiteral("mem")].toDouble(), 25.0);
  EXPECT_EQ(stats[QStringLiteral("gpu")].toDouble(), 23.0);
  // The fixture's total is in units of 1024 bytes, the message's in bytes.
  EXPECT_EQ(stats[QStringLiteral("memT")].toDouble(), 16318088.0 * 1024);
  EXPECT_EQ(stats[QStringLiteral("procs")].toArray().size(), 3);
  for (const char* key : {"cpuC", "gpuC", "netMs", "vol", "muted"})
    EXPECT_FALSE(stats.contains(QLatin1String(key))) << key;
}

TEST_F(StatsFromTheSamplers, CarryTheVolumeOfTheOutput) {
  const NullOutput output;
  ASSERT_TRUE(output.loaded()) << "no sound server";
  output.set("37%", "1");
  Machine machine(places());
  const QJsonObject stats = StatsMessage::take(machine, output.name());
  EXPECT_EQ(stats[QStringLiteral("vol")].toDouble(), 37.0);
  EXPECT_EQ(stats[QStringLiteral("muted")].toBool(), true);
}

}  // namespace
