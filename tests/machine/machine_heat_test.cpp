#include "machine_fixture.h"

namespace {

using Heat = MachineFixture;

// The fixture names no NVIDIA tool by default, so the graphics figures here come from the tree
// itself.
TEST_F(Heat, TheHottestProcessorAndGraphicsMonitorsAnswer) {
  Machine machine(places());
  const Machine::Readings r = machine.sensors();
  EXPECT_EQ(r.cpuC, 52.0);  // coretemp's package, not its core nor the board
  EXPECT_EQ(r.gpuC, 61.0);  // amdgpu
  EXPECT_EQ(r.gpu, 23.0);   // the card's busy share
}

TEST_F(Heat, OnlyReadingsStrictlyBetween15And115Count) {
  // Files hold thousandths of a degree. 115000 and 15000 sit exactly on the limits and are
  // refused, the text is skipped, and 114900 is left as 114.9.
  write(QStringLiteral("sys/class/hwmon/hwmon1/temp1_input"), "115000\n");
  write(QStringLiteral("sys/class/hwmon/hwmon1/temp2_input"), "15000\n");
  write(QStringLiteral("sys/class/hwmon/hwmon1/temp3_input"), "114900\n");
  write(QStringLiteral("sys/class/hwmon/hwmon1/temp4_input"), "not a number\n");
  EXPECT_EQ(Machine(places()).sensors().cpuC, 114.9);
  // With this gone hwmon1 has no usable reading left, so the search moves on to the thermal zones.
  remove(QStringLiteral("sys/class/hwmon/hwmon1/temp3_input"));
  EXPECT_EQ(Machine(places()).sensors().cpuC, 52.0);  // from the thermal zone
}

TEST_F(Heat, ThermalZonesStandInForMissingMonitorsInTheirOrder) {
  remove(QStringLiteral("sys/class/hwmon/hwmon1"));
  remove(QStringLiteral("sys/class/hwmon/hwmon2"));
  // Differs from the zone's former 52, so the result cannot be confused with the package figure
  // from the removed monitor.
  write(QStringLiteral("sys/class/thermal/thermal_zone1/temp"), "55000\n");
  write(QStringLiteral("sys/class/thermal/thermal_zone2/type"), "gpu-thermal\n");
  write(QStringLiteral("sys/class/thermal/thermal_zone2/temp"), "44500\n");
  Machine::Readings r = Machine(places()).sensors();
  EXPECT_EQ(r.cpuC, 55.0);  // x86_pkg_temp comes before acpitz, whatever the zone numbers
  EXPECT_EQ(r.gpuC, 44.5);
  remove(QStringLiteral("sys/class/thermal/thermal_zone1"));
  r = Machine(places()).sensors();
  // With x86_pkg_temp removed, the acpitz zone is next in line and supplies the reading.
  EXPECT_EQ(r.cpuC, 27.8);
}

TEST_F(Heat, NoSensorsGiveNoReadings) {
  remove(QStringLiteral("sys/class/hwmon"));
  remove(QStringLiteral("sys/class/thermal"));
  remove(QStringLiteral("sys/class/drm"));
  const Machine::Readings r = Machine(places()).sensors();
  // A reading that no source supplies is -1, which cannot be mistaken for a real 0 percent busy
  // share.
  EXPECT_EQ(r.cpuC, -1);
  EXPECT_EQ(r.gpuC, -1);
  EXPECT_EQ(r.gpu, -1);
}

TEST_F(Heat, ReadingsAreKeptForFourSeconds) {
  Machine machine(places());
  machine.sensors();
  write(QStringLiteral("sys/class/hwmon/hwmon1/temp1_input"), "70000\n");
  write(QStringLiteral("sys/class/drm/card0/device/gpu_busy_percent"), "90\n");
  clock_ += 3.9;
  Machine::Readings r = machine.sensors();
  EXPECT_EQ(r.cpuC, 52.0);
  EXPECT_EQ(r.gpu, 23.0);
  // The age is now 4.0 seconds. The limit itself already counts as stale, so both files are read
  // again.
  clock_ += 0.1;
  r = machine.sensors();
  EXPECT_EQ(r.cpuC, 70.0);
  EXPECT_EQ(r.gpu, 90.0);
}

TEST_F(Heat, CardBusySharesAboveOneHundredAreCapped) {
  write(QStringLiteral("sys/class/drm/card0/device/gpu_busy_percent"), "130\n");
  EXPECT_EQ(Machine(places()).sensors().gpu, 100.0);
  write(QStringLiteral("sys/class/drm/card0/device/gpu_busy_percent"), "busy\n");
  write(QStringLiteral("sys/class/drm/card1/device/gpu_busy_percent"), "7\n");
  // Text that is not a number does not end the search: card0 is passed over and card1 answers.
  EXPECT_EQ(Machine(places()).sensors().gpu, 7.0);
}

TEST_F(Heat, TheNvidiaToolAnswersWhenItPrintsOneCardsTwoNumbers) {
  struct Case {
    const char* output;
    double gpu;
    double gpuC;
  };
  // The card's busy share and amdgpu's 61 degrees stand in when the tool gives nothing usable.
  const Case cases[] = {
      {"37, 65\n", 37, 65},
      {"37, 125\n", 37, -1},
      {"150, 0\n", 100, -1},
      {"37, 65\n40, 70\n", 23, 61},
      {"[N/A], 65\n", 23, 61},
      {"NVIDIA-SMI has failed because it could not communicate with the NVIDIA driver.\n", 23, 61},
      {"", 23, 61},
  };
  for (const Case& c : cases) {
    Machine::Places p = places();
    // The first path does not exist, so every case also needs the search to go on to the second.
    p.nvidiaSmi = {path(QStringLiteral("bin/absent")), program(QStringLiteral("nvidia-smi"),
                                                               QByteArray("printf '") + c.output + "'")};
    const Machine::Readings r = Machine(p).sensors();
    EXPECT_EQ(r.gpu, c.gpu) << c.output;
    EXPECT_EQ(r.gpuC, c.gpuC) << c.output;
  }
}

TEST_F(Heat, TheNvidiaToolGetsItsQueryAndRunsOncePerFourSeconds) {
  Machine::Places p = places();
  // The script saves its arguments beside itself, and the whole line is compared below, so the
  // order of the options matters too.
  const QString tool = program(QStringLiteral("nvidia-smi"), "echo \"$@\" > \"$0.args\"; echo '37, 65'");
  p.nvidiaSmi = {tool};
  Machine machine(p);
  EXPECT_EQ(machine.sensors().gpuC, 65.0);
  QFile args(tool + QStringLiteral(".args"));
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  EXPECT_EQ(args.readAll(), "--query-gpu=utilization.gpu,temperature.gpu --format=csv,noheader,nounits\n");
  // The cached pair carries the graphics temperature stored last, which the
  // temperature refresh after the tool wrote.
  clock_ += 2;
  const Machine::Readings r = machine.sensors();
  EXPECT_EQ(r.gpu, 37.0);
  EXPECT_EQ(r.gpuC, 61.0);
  EXPECT_EQ(runs(tool), 1);
  // Two steps of 2 seconds make 4 since the first run, so the tool is started again.
  clock_ += 2;
  machine.sensors();
  EXPECT_EQ(runs(tool), 2);
}

TEST_F(Heat, ANvidiaToolPastItsLimitIsLeftForTheCardsOwnFigures) {
  Machine::Places p = places();
  // The script would print a valid pair after its sleep. Getting 23 and 61 instead of 37 and 65
  // shows that its late output was not used.
  p.nvidiaSmi = {program(QStringLiteral("nvidia-smi"), "sleep 30; echo '37, 65'")};
  const Machine::Readings r = Machine(p).sensors();
  EXPECT_EQ(r.gpu, 23.0);
  EXPECT_EQ(r.gpuC, 61.0);
}

TEST_F(Heat, AToolThatIsNotExecutableIsNotRun) {
  Machine::Places p = places();
  const QString tool = program(QStringLiteral("nvidia-smi"), "echo '37, 65'");
  // Only the execute permission is taken away. If the script still ran, the share would be 37.
  QFile(tool).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  p.nvidiaSmi = {tool};
  EXPECT_EQ(Machine(p).sensors().gpu, 23.0);
}

}  // namespace
