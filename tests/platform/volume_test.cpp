#include "platform/process.h"
#include "platform/volume.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace {

// Each test gets a null output of its own, so tests running in parallel
// against the one test desktop never see each other's changes.
class VolumeTest : public testing::Test {
protected:
  void SetUp() override {
    sink_ = "zantovel_" + QUuid::createUuid().toByteArray(QUuid::Id128).left(12);
    module_ = Process::run(QStringLiteral("/usr/bin/pactl"),
                           {QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                            QStringLiteral("sink_name=") + QString::fromLatin1(sink_)},
                           10)
                  .trimmed();
    ASSERT_FALSE(module_.isEmpty()) << "no PulseAudio server";
    volume_ = Volume::pulse(sink_, 5);
  }
  void TearDown() override {
    if (!module_.isEmpty())
      Process::run(QStringLiteral("/usr/bin/pactl"), {QStringLiteral("unload-module"), module_}, 10);
  }
  void setPercent(const QString& percent) {
    Process::run(QStringLiteral("/usr/bin/pactl"),
                 {QStringLiteral("set-sink-volume"), QString::fromLatin1(sink_), percent}, 10);
  }

  QByteArray sink_;
  QString module_;
  std::unique_ptr<Volume> volume_;
};

TEST_F(VolumeTest, LevelsAreClampedAndReadBack) {
  for (const auto& [set, expected] : {std::pair{98, 98}, {0, 0}, {100, 100}, {3, 3}, {130, 100}, {-5, 0}}) {
    ASSERT_TRUE(volume_->setLevel(set)) << set;
    ASSERT_EQ(volume_->read(), (Volume::State{expected, false})) << set;
  }
}

TEST_F(VolumeTest, AnOutputAboveItsNormalVolumeReadsAsHundred) {
  setPercent(QStringLiteral("130%"));
  ASSERT_EQ(volume_->read(), (Volume::State{100, false}));
}

TEST_F(VolumeTest, SettingTheLevelKeepsTheBalance) {
  Process::run(QStringLiteral("/usr/bin/pactl"),
               {QStringLiteral("set-sink-volume"), QString::fromLatin1(sink_), QStringLiteral("80%"),
                QStringLiteral("40%")},
               10);
  ASSERT_TRUE(volume_->setLevel(40));
  const QString shown = Process::run(QStringLiteral("/usr/bin/pactl"),
                                     {QStringLiteral("get-sink-volume"), QString::fromLatin1(sink_)}, 10);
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
  EXPECT_FALSE(Volume::pulse({}, 5)->read());
  qputenv("PULSE_SERVER", saved);
}

TEST(VolumeServer, TheDefaultOutputIsRead) {
  const std::optional<Volume::State> state = Volume::system().read();
  ASSERT_TRUE(state);
  EXPECT_GE(state->level, 0);
  EXPECT_LE(state->level, 100);
}

}  // namespace
