/*
 * Checks the processor, memory and disk figures, mostly by writing small /proc files, taking a
 * sample and comparing the result. Processor load is a difference between two samples, so a test
 * samples once to set the base before a figure means anything; memory and disk come from the
 * current reading alone. The last two tests use none of the written files: one checks rounding on
 * plain numbers, the other reads the running system and can therefore only bound the results.
 */
#include "machine_fixture.h"

#include "platform/host/stats.h"

namespace {

using Load = MachineFixture;

TEST_F(Load, FirstSampleIsZeroThenTheLoadSinceThePreviousOne) {
  Machine machine(places());
  EXPECT_EQ(machine.sample().cpu, 0);
  // user +300, nice +0, system +100, idle +550 and waiting +50: 400 of 1000 ticks busy.
  write(QStringLiteral("proc/stat"), "cpu  102330 2040 30505 4051157 6120 0 1205 0 0 0\n");
  EXPECT_EQ(machine.sample().cpu, 40.0);
  // No ticks passed at all.
  EXPECT_EQ(machine.sample().cpu, 0);
}

// Both counters pass 4294967296 between the samples: busy time grows by 16 and idle time by 4, so
// the load is 16 / 20. Counters held in 32 bits could not carry these values.
TEST_F(Load, CountersThatWrapPast32BitsStillGiveTheirIncrease) {
  write(QStringLiteral("proc/stat"), "cpu  4294967290 0 0 4294967295 0 0 0 0 0 0\n");
  Machine machine(places());
  machine.sample();
  write(QStringLiteral("proc/stat"), "cpu  4294967306 0 0 4294967299 0 0 0 0 0 0\n");
  EXPECT_EQ(machine.sample().cpu, 80.0);  // 16 busy of 20
}

TEST_F(Load, AFailedProcessorReadingGivesZeroAndKeepsThePreviousCounters) {
  Machine machine(places());
  // This sample sets the base. The file without a cpu line must not replace it, or the last
  // reading could not come out as 400 of 1000 ticks.
  machine.sample();
  write(QStringLiteral("proc/stat"), "intr 12\n");
  EXPECT_EQ(machine.sample().cpu, 0);
  write(QStringLiteral("proc/stat"), "cpu  102330 2040 30505 4051157 6120 0 1205 0 0 0\n");
  EXPECT_EQ(machine.sample().cpu, 40.0);
}

TEST_F(Load, MemoryInUseIsTotalLessAvailable) {
  Machine machine(places());
  // In use is 16318088 - 12238566 = 4079522 kB, exactly a quarter of the total. The file counts in
  // kB while memT and memU are in bytes, hence the factor 1024 below.
  EXPECT_EQ(machine.sample().mem, 25.0);
  const Machine::Readings r = machine.sensors();
  EXPECT_EQ(r.memT, 16318088.0 * 1024);
  EXPECT_EQ(r.memU, (16318088.0 - 12238566.0) * 1024);
}

TEST_F(Load, MemoryReadingsOutsideTheirRangeAreClampedOrLeftOut) {
  Machine machine(places());
  // More available than there is: nothing counts as used.
  write(QStringLiteral("proc/meminfo"), "MemTotal: 1000 kB\nMemAvailable: 1500 kB\n");
  EXPECT_EQ(machine.sample().mem, 0);
  Machine::Readings r = machine.sensors();
  EXPECT_EQ(r.memU, 0);
  EXPECT_EQ(r.memT, 1024000);
  // Without the available figure only the total is known.
  write(QStringLiteral("proc/meminfo"), "MemTotal: 1000 kB\nMemFree: 10 kB\n");
  EXPECT_EQ(machine.sample().mem, 0);
  r = machine.sensors();
  EXPECT_EQ(r.memU, 0);
  EXPECT_EQ(r.memT, 1024000);
  // A total of 0, or none, leaves both out.
  for (const QByteArray& meminfo : {QByteArray("MemTotal: 0 kB\nMemAvailable: 0 kB\n"), QByteArray("Cached: 3 kB\n")}) {
    write(QStringLiteral("proc/meminfo"), meminfo);
    EXPECT_EQ(machine.sample().mem, 0);
    r = machine.sensors();
    EXPECT_EQ(r.memU, 0);
    EXPECT_EQ(r.memT, 0);
  }
}

TEST_F(Load, DiskIsTheUsedShareOfTheHomeVolume) {
  Machine::Places p = places();
  p.home = QStringLiteral("/");
  const auto volume = HostStats::volume(QStringLiteral("/"));
  ASSERT_TRUE(volume && volume->total > 0);
  const double expected = double(volume->total - volume->free) / double(volume->total) * 100;
  // The tolerance allows for space taken or freed between the two looks at the volume.
  EXPECT_NEAR(Machine(p).sample().disk, expected, 0.2);
  p.home = path(QStringLiteral("no/such/home"));
  EXPECT_EQ(Machine(p).sample().disk, 0);
}

TEST(MachineRounding, TakesOneDecimalWithHalvesAwayFromZero) {
  const std::pair<double, double> cases[] = {
      {41.25, 41.3}, {41.24, 41.2}, {-41.25, -41.3}, {0.05, 0.1}, {12.345, 12.3}, {100, 100}, {0, 0}, {-1, -1},
  };
  for (const auto& [value, rounded] : cases) EXPECT_EQ(Machine::round1(value), rounded) << value;
}

TEST(MachineOnThisComputer, ReadsPlausibleValues) {
  Machine::Places p;  // the real trees and programs, but the ping stays on this computer
  p.pingTarget = QStringLiteral("127.0.0.1");
  Machine machine(p);
  // Sets the processor base, since a first sample reports 0 whatever the load is.
  machine.sample();
  const Machine::Load load = machine.sample();
  for (double v : {load.cpu, load.mem, load.disk}) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 100);
  }
  const Machine::Readings r = machine.sensors();
  EXPECT_GT(r.memT, 0);
  EXPECT_GT(r.memU, 0);
  EXPECT_LE(r.memU, r.memT);
  EXPECT_GE(r.netDn, 0);
  EXPECT_GE(r.netUp, 0);
  const QJsonArray procs = machine.processes();
  EXPECT_GT(procs.size(), 0);
  EXPECT_LE(procs.size(), 6);
}

}  // namespace
