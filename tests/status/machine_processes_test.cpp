/*
 * Checks the process listing against a made-up /proc tree and a clock that the tests move by hand.
 * A Machine remembers the ticks of its last listing, so a test of shares lists once, rewrites the
 * stat lines, advances the clock and lists again on the same object. The listing is a JSON array
 * whose objects hold the name "n", the processor share "c" and the memory "m".
 */
#include "machine_fixture.h"

#include "platform/host_stats.h"

#include <QJsonObject>

#include <unistd.h>

namespace {

class Processes : public MachineFixture {
 protected:
  // A /proc/PID/stat line with the fields the listing reads.
  void task(int pid, const QByteArray& name, int user, int system, int started, int pages) {
    // The fields count by position: user and system ticks are the 14th and 15th, the start time
    // the 22nd and the resident pages the 24th. Adding or dropping a filler would shift them all.
    const QByteArray line = QByteArray::number(pid) + " (" + name + ") S 1 1 1 0 -1 4194560 1 0 0 0 " +
                            QByteArray::number(user) + ' ' + QByteArray::number(system) + " 0 0 20 0 1 0 " +
                            QByteArray::number(started) + " 1000000 " + QByteArray::number(pages) +
                            " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
    write(QStringLiteral("proc/%1/stat").arg(pid), line);
  }

  static std::vector<QString> names(const QJsonArray& procs) {
    std::vector<QString> out;
    for (const QJsonValue& p : procs) out.push_back(p[QStringLiteral("n")].toString());
    return out;
  }

  // Processor percent for `ticks` used over `seconds`.
  static double share(int ticks, double seconds) {
    // With 100 ticks a second, 150 ticks over 2 seconds give 75 percent and 250 give 125: a
    // process on several cores can pass 100.
    return Machine::round1(ticks / HostStats::ticksPerSecond() / seconds * 100);
  }

  // With pages of 4096 bytes, 51200 pages are 200 megabytes.
  static double megabytes(int pages) { return Machine::round1(double(pages) * double(sysconf(_SC_PAGESIZE)) / 1048576.0); }
};

TEST_F(Processes, TheFirstListingShowsNoShareThenTheShareSinceTheLastOne) {
  Machine machine(places());
  const QJsonArray first = machine.processes();
  // No earlier listing exists to compare with, so all shares are 0 and the order is that of the
  // pids 1, 812 and 4100.
  EXPECT_EQ(names(first), (std::vector<QString>{QStringLiteral("systemd"), QStringLiteral("Web Content (2)"),
                                                 QStringLiteral("cc1plus")}));
  for (const QJsonValue& p : first) EXPECT_EQ(p[QStringLiteral("c")].toDouble(), 0);
  EXPECT_EQ(first[1][QStringLiteral("m")].toDouble(), megabytes(51200));

  task(1, "systemd", 413, 389, 12, 3232);               // +2 ticks
  task(812, "Web Content (2)", 9100, 1050, 5120, 51200);  // +150
  task(4100, "cc1plus", 550, 20, 880000, 12800);        // +250
  clock_ += 2;
  const QJsonArray second = machine.processes();
  EXPECT_EQ(names(second), (std::vector<QString>{QStringLiteral("cc1plus"), QStringLiteral("Web Content (2)"),
                                                  QStringLiteral("systemd")}));
  EXPECT_EQ(second[0][QStringLiteral("c")].toDouble(), share(250, 2));
  EXPECT_EQ(second[1][QStringLiteral("c")].toDouble(), share(150, 2));
  EXPECT_EQ(second[2][QStringLiteral("c")].toDouble(), share(2, 2));
  EXPECT_EQ(second[0][QStringLiteral("m")].toDouble(), megabytes(12800));
}

TEST_F(Processes, ANewProcessOrAReusedPidCountsAllItsTime) {
  Machine machine(places());
  machine.processes();
  // The start time differs from that of the earlier 4100, so its ticks are not set against the old
  // ones: 40 + 10 count in full, as do the 60 + 20 of the new pid 4200.
  task(4100, "make", 40, 10, 990000, 100);  // the same pid, started anew
  task(4200, "ld", 60, 20, 990100, 100);
  clock_ += 2;
  const QJsonArray procs = machine.processes();
  EXPECT_EQ(names(procs)[0], QStringLiteral("ld"));
  EXPECT_EQ(procs[0][QStringLiteral("c")].toDouble(), share(80, 2));
  EXPECT_EQ(procs[1][QStringLiteral("c")].toDouble(), share(50, 2));
}

TEST_F(Processes, OurOwnProcessesAreLeftOut) {
  task(5000, "ps", 1, 0, 1, 1);
  task(5001, "zantovel", 1, 0, 1, 1);
  task(5002, "Zantovel Helper", 1, 0, 1, 1);
  task(999999, "status_machine_", 1, 0, 1, 1);  // the pid the fixture calls ours
  task(5003, "Zantovelish", 1, 0, 1, 1);
  task(5004, "pstree", 1, 0, 1, 1);
  // Four entries remain, the fixture's three and "pstree", which is below the limit of six.
  // "Zantovelish" goes although it only begins with the program's name, while "pstree" stays
  // although it begins with "ps".
  const std::vector<QString> shown = names(Machine(places()).processes());
  for (const char* name : {"ps", "zantovel", "Zantovel Helper", "status_machine_", "Zantovelish"})
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QLatin1String(name)), 0) << name;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), QLatin1String("pstree")), 1);
}

TEST_F(Processes, SixAtMostAndEqualSharesInListingOrder) {
  Machine machine(places());
  for (int pid = 6001; pid <= 6008; ++pid) task(pid, "worker" + QByteArray::number(pid), 0, 0, 7, 1);
  machine.processes();
  // The start time stays 7, so only the new ticks count: 20 for pid 6007 and 10 for the others.
  // After 6007 come the five lowest pids, and 6006 and 6008 no longer fit.
  for (int pid = 6001; pid <= 6008; ++pid) task(pid, "worker" + QByteArray::number(pid), pid == 6007 ? 20 : 10, 0, 7, 1);
  clock_ += 2;
  EXPECT_EQ(names(machine.processes()),
            (std::vector<QString>{QStringLiteral("worker6007"), QStringLiteral("worker6001"), QStringLiteral("worker6002"),
                                  QStringLiteral("worker6003"), QStringLiteral("worker6004"), QStringLiteral("worker6005")}));
}

TEST_F(Processes, UnreadableEntriesAreSkippedAndNoneGiveAnEmptyList) {
  // This line ends before the tick fields, and "self" is no pid; only the fixture's three
  // processes are left.
  write(QStringLiteral("proc/7000/stat"), "7000 (broken) S 1\n");
  write(QStringLiteral("proc/self/stat"), "garbage\n");
  EXPECT_EQ(names(Machine(places()).processes()).size(), 3u);
  remove(QStringLiteral("proc"));
  EXPECT_TRUE(Machine(places()).processes().isEmpty());
}

}  // namespace
