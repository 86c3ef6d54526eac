/*
 * Checks the list of busiest processes at two levels: the raw scan of /proc through
 * HostStats::eachTask, and the sorted, shortened JSON list that Machine::processes makes. Most
 * tests write stat lines for made-up processes, list once to set the base, rewrite the tick
 * counts, move clock_ forward and list again. A share is the ticks gained since the previous
 * listing, so the order of these steps matters. The scan also saves work by reusing its pid list
 * and earlier readings, and several tests pin down when it may do so. The last test uses real
 * child processes and the real /proc.
 */
#include "machine_fixture.h"

#include "platform/host/stats.h"

#include <QJsonObject>

#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class Processes : public MachineFixture {
 protected:
  // A /proc/PID/stat line with the fields the listing reads.
  void task(int pid, const QByteArray& name, int user, int system, int started, int pages) {
    // The two tick counts are followed by two zeros for the time of waited-for children, then
    // priority, nice value, thread count and a further zero before the start time. The position of
    // a field is all that gives it its meaning, so a value added or dropped here shifts everything
    // after it.
    const QByteArray line = QByteArray::number(pid) + " (" + name + ") S 1 1 1 0 -1 4194560 1 0 0 0 " +
                            QByteArray::number(user) + ' ' + QByteArray::number(system) + " 0 0 20 0 1 0 " +
                            QByteArray::number(started) + " 1000000 " + QByteArray::number(pages) +
                            " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0\n";
    write(QStringLiteral("proc/%1/stat").arg(pid), line);
  }

  // The JSON entries use short keys: n is the name, c the processor percent and m the resident
  // size in megabytes.
  static std::vector<QString> names(const QJsonArray& procs) {
    std::vector<QString> out;
    for (const QJsonValue& p : procs) out.push_back(p[QStringLiteral("n")].toString());
    return out;
  }

  // Processor percent for `ticks` used over `seconds`.
  static double share(int ticks, double seconds) {
    // With 100 ticks per second, 250 ticks over 2 seconds give 125 percent, so a process that
    // keeps more than one processor busy goes past 100. Rounding with Machine::round1 lets the
    // tests compare for equality.
    return Machine::round1(ticks / HostStats::ticksPerSecond() / seconds * 100);
  }

  // What the listing of the fixture's /proc hands out.
  struct Seen {
    std::int64_t pid;
    std::string name;
    std::uint64_t ticks;
    std::uint64_t started;
    std::uint64_t resident;
    // False when the scan handed out an earlier reading instead of reading the stat line again.
    bool current;
    // Compares all six members, so an expected value has to state the current flag too.
    bool operator==(const Seen&) const = default;
  };
  static std::vector<Seen> listed(HostStats& host) {
    std::vector<Seen> out;
    host.eachTask([&](const HostStats::Task& t) {
      // The name is copied into a string, so the result does not depend on the task once the
      // callback has returned.
      out.push_back({t.pid, std::string(t.name), t.ticks, t.started, t.resident, t.current});
    });
    return out;
  }
  static std::optional<Seen> find(const std::vector<Seen>& list, std::int64_t pid) {
    for (const Seen& s : list)
      if (s.pid == pid) return s;
    return std::nullopt;
  }
  static std::uint64_t page() { return std::uint64_t(sysconf(_SC_PAGESIZE)); }

  // With pages of 4096 bytes, 51200 pages are 200 megabytes. The page size is asked of the system,
  // so the expectation holds on machines with larger pages.
  static double megabytes(int pages) { return Machine::round1(double(pages) * double(sysconf(_SC_PAGESIZE)) / 1048576.0); }
};

TEST_F(Processes, TheFirstListingShowsNoShareThenTheShareSinceTheLastOne) {
  Machine machine(places());
  // Without a base all shares are 0, so the order is that of the listing, by ascending pid. The
  // second listing is sorted by share, which turns it round: 250, 150 and 2 ticks.
  const QJsonArray first = machine.processes();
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

// The pid of cc1plus (320 ticks in the fixture) is reused by "make": the
// start time tells the new process from the old whether it has used fewer
// ticks so far or more.
TEST_F(Processes, ANewProcessOrAReusedPidCountsAllItsTime) {
  struct Case {
    const char* name;
    int user, system;
    std::vector<QString> busiest;  // the first two shown
    double first, second;
  };
  // The old process had 320 ticks. In the second case a plain difference would credit "make" with
  // 450 - 320 = 130 ticks, which still beats the 80 of "ld"; the order alone would not show the
  // mistake, so the shares are checked as well.
  const Case cases[] = {
      {"fewer ticks than the old process", 40, 10, {QStringLiteral("ld"), QStringLiteral("make")}, share(80, 2),
       share(50, 2)},
      {"more ticks than the old process", 400, 50, {QStringLiteral("make"), QStringLiteral("ld")}, share(450, 2),
       share(80, 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Puts the state of the previous case back: the pid belongs to cc1plus again and 4200 does not
    // exist yet. The new Machine then takes its base from that.
    task(4100, "cc1plus", 300, 20, 880000, 12800);
    remove(QStringLiteral("proc/4200"));
    Machine machine(places());
    machine.processes();
    task(4100, "make", c.user, c.system, 990000, 100);  // the same pid, started anew
    task(4200, "ld", 60, 20, 990100, 100);
    clock_ += 2;
    const QJsonArray procs = machine.processes();
    ASSERT_GE(procs.size(), 2);
    EXPECT_EQ(names(procs)[0], c.busiest[0]);
    EXPECT_EQ(names(procs)[1], c.busiest[1]);
    EXPECT_EQ(procs[0][QStringLiteral("c")].toDouble(), c.first);
    EXPECT_EQ(procs[1][QStringLiteral("c")].toDouble(), c.second);
  }
}

TEST_F(Processes, OurOwnProcessesAreLeftOut) {
  task(5000, "ps", 1, 0, 1, 1);
  task(5001, "zantovel", 1, 0, 1, 1);
  task(5002, "Zantovel Helper", 1, 0, 1, 1);
  task(999999, "machine_sampler", 1, 0, 1, 1);  // the pid the fixture calls ours
  task(5003, "Zantovelish", 1, 0, 1, 1);
  task(5004, "pstree", 1, 0, 1, 1);
  // Names are hidden by a prefix without regard to case, which also catches "Zantovelish", while
  // "ps" has to match as a whole, so "pstree" stays. The four processes that remain fit within the
  // limit of six, so a name that is absent was filtered and not merely cut off.
  const std::vector<QString> shown = names(Machine(places()).processes());
  for (const char* name : {"ps", "zantovel", "Zantovel Helper", "machine_sampler", "Zantovelish"})
    EXPECT_EQ(std::count(shown.begin(), shown.end(), QLatin1String(name)), 0) << name;
  EXPECT_EQ(std::count(shown.begin(), shown.end(), QLatin1String("pstree")), 1);
}

TEST_F(Processes, SixAtMostAndEqualSharesInListingOrder) {
  Machine machine(places());
  for (int pid = 6001; pid <= 6008; ++pid) task(pid, "worker" + QByteArray::number(pid), 0, 0, 7, 1);
  machine.processes();
  // Seven workers gain 10 ticks and worker6007 gains 20, so it leads. The other five places go to
  // the lowest pids of the tie, and 6006 and 6008 drop out together with the fixture's idle
  // processes.
  for (int pid = 6001; pid <= 6008; ++pid) task(pid, "worker" + QByteArray::number(pid), pid == 6007 ? 20 : 10, 0, 7, 1);
  clock_ += 2;
  EXPECT_EQ(names(machine.processes()),
            (std::vector<QString>{QStringLiteral("worker6007"), QStringLiteral("worker6001"), QStringLiteral("worker6002"),
                                  QStringLiteral("worker6003"), QStringLiteral("worker6004"), QStringLiteral("worker6005")}));
}

TEST_F(Processes, UnreadableEntriesAreSkippedAndNoneGiveAnEmptyList) {
  // The line ends long before the tick counts, and "self" is not a pid. Neither may stop the scan,
  // so the three processes of the fixture are still listed.
  write(QStringLiteral("proc/7000/stat"), "7000 (broken) S 1\n");
  write(QStringLiteral("proc/self/stat"), "garbage\n");
  EXPECT_EQ(names(Machine(places()).processes()).size(), 3u);
  remove(QStringLiteral("proc"));
  EXPECT_TRUE(Machine(places()).processes().isEmpty());
}

// Kernel threads, interrupt threads and niced programs have a negative
// priority or nice value; they are listed like every other process.
TEST_F(Processes, EveryStatLineIsReadWhateverTheSignsOfTheFieldsNotUsed) {
  struct Case {
    const char* line;
    std::optional<Seen> seen;
  };
  // Ticks are user plus system time without that of children: process_api has 162 + 517 = 679, and
  // the 388062 and 39648 after them are left out. A name may itself hold brackets and spaces, so
  // it runs from the first opening bracket to the last closing one, as in "a) (b)". Resident size
  // is stored in pages and handed out in bytes.
  const Case cases[] = {
      {"10 (kworker/0:0H-events_highpri) I 2 0 0 0 -1 69238880 0 0 0 0 0 7 0 0 0 -20 1 0 34 0 0 "
       "18446744073709551615 0 0 0 0 0 0 0 2147483647 0 1 0 0 17 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
       Seen{10, "kworker/0:0H-events_highpri", 7, 34, 0, true}},
      {"16 (migration/0) S 2 0 0 0 -1 69238848 0 0 0 0 0 33 0 0 -100 0 1 0 3 0 0 18446744073709551615 0 0 0 0 0 "
       "0 0 2147483647 0 0 0 0 17 0 99 1 0 0 0 0 0 0 0 0 0 0 0\n",
       Seen{16, "migration/0", 33, 3, 0, true}},
      {"141 (irq/9-acpi) S 2 0 0 0 -1 2129984 0 0 0 0 0 2 0 0 -51 0 1 0 52 0 0 18446744073709551615 0 0 0 0 0 0 0 "
       "2147483647 0 0 0 0 17 4 50 1 0 0 0 0 0 0 0 0 0 0 0\n",
       Seen{141, "irq/9-acpi", 2, 52, 0, true}},
      {"1 (process_api) S 0 0 0 0 -1 4194560 41837 121965309 0 943 162 517 388062 39648 10 -10 62 0 34 101695488 "
       "4671 18446744073709551615 1 1 0 0 0 0 0 4096 1256 0 0 0 17 2 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
       Seen{1, "process_api", 679, 34, 4671 * page(), true}},
      {"2200 (a) (b)) R 1 2200 2200 34816 2200 4194304 95 0 0 0 3 1 0 0 20 0 1 0 9000 5000 12 "
       "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 5 0 0 0 0 0 0 0 0 0 0 0 0 0\n",
       Seen{2200, "a) (b)", 4, 9000, 12 * page(), true}},
      // A count that cannot be negative, a line cut short, no name at all.
      {"2300 (bad) S 1 1 1 0 -1 0 0 0 0 0 -3 1 0 0 20 0 1 0 9000 5000 12 0\n", std::nullopt},
      {"2301 (short) S 1 1 1 0 -1 0 0 0 0 0 3 1 0 0 20 0 1 0 9000\n", std::nullopt},
      {"2302 short S 1 1 1 0 -1 0 0 0 0 0 3 1 0 0 20 0 1 0 9000 5000 12 0\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Clearing the tree leaves this one line to be listed, and the new HostStats has no earlier
    // reading that it could reuse.
    remove(QStringLiteral("proc"));
    const QByteArray line(c.line);
    write(QStringLiteral("proc/%1/stat").arg(QString::fromLatin1(line.left(line.indexOf(' ')))), line);
    HostStats host(path(QStringLiteral("proc")));
    const std::vector<Seen> seen = listed(host);
    if (c.seen)
      EXPECT_EQ(seen, std::vector<Seen>{*c.seen});
    else
      EXPECT_TRUE(seen.empty());
  }
}

TEST_F(Processes, ProcessesAtNegativeNiceAreAmongTheBusiest) {
  Machine machine(places());
  task(1, "systemd", 1, 0, 12, 3232);
  write(QStringLiteral("proc/300/stat"),
        "300 (pulseaudio) S 1 300 300 0 -1 4194304 0 0 0 0 100 50 0 0 9 -11 3 0 400 1000 2048 "
        "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  machine.processes();
  // User and system time together go from 150 to 230, so 80 ticks count. The other processes do
  // not change, which puts this one first if its negative nice value does not get its line
  // rejected.
  write(QStringLiteral("proc/300/stat"),
        "300 (pulseaudio) S 1 300 300 0 -1 4194304 0 0 0 0 160 70 0 0 9 -11 3 0 400 1000 2048 "
        "18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  clock_ += 2;
  const QJsonArray procs = machine.processes();
  ASSERT_FALSE(procs.isEmpty());
  EXPECT_EQ(procs[0][QStringLiteral("n")].toString(), QStringLiteral("pulseaudio"));
  EXPECT_EQ(procs[0][QStringLiteral("c")].toDouble(), share(80, 2));
  EXPECT_EQ(procs[0][QStringLiteral("m")].toDouble(), megabytes(2048));
}

// A single-threaded process whose schedstat says it has not run keeps its
// last reading; one that ran, or that has more threads, is read again.
TEST_F(Processes, AProcessThatHasNotRunKeepsItsReadingAndOnlyTheShownAreMeasuredAgain) {
  remove(QStringLiteral("proc"));
  // All ticks are written as user time, and the start time stays at 77, so a rewritten line still
  // belongs to the same process. The thread count is a parameter because it decides whether an
  // earlier reading may be kept.
  const auto stat = [&](int pid, int ticks, int pages, int threads) {
    write(QStringLiteral("proc/%1/stat").arg(pid),
          QByteArray::number(pid) + " (p" + QByteArray::number(pid) + ") S 1 1 1 0 -1 0 0 0 0 0 " +
              QByteArray::number(ticks) + " 0 0 0 20 0 " + QByteArray::number(threads) + " 0 77 1000 " +
              QByteArray::number(pages) + " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 2 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  };
  const auto sched = [&](int pid, const char* text) { write(QStringLiteral("proc/%1/schedstat").arg(pid), text); };
  stat(10, 5, 100, 1);
  sched(10, "1000 0 3\n");
  stat(11, 5, 100, 4);
  sched(11, "1000 0 3\n");
  HostStats host(path(QStringLiteral("proc")));
  listed(host);
  // A reading can be kept only if the schedstat that went with it is known, so two scans are
  // needed before the reuse can be seen.
  listed(host);  // the first reading with its schedstat beside it

  // Both stat lines change while both schedstat files stay the same. Pid 10 has one thread and
  // keeps 5 ticks and 100 pages. Pid 11 has four, and its schedstat speaks for the main thread
  // alone, so it has to be read again.
  stat(10, 9, 150, 1);  // what a stat line would say, though it has not run
  stat(11, 9, 150, 4);
  std::vector<Seen> seen = listed(host);
  EXPECT_EQ(find(seen, 10), (Seen{10, "p10", 5, 77, 100 * page(), false}));
  EXPECT_EQ(find(seen, 11), (Seen{11, "p11", 9, 77, 150 * page(), true}));
  // Asking for the resident size of one pid goes past the kept reading and gives the 150 pages of
  // now.
  EXPECT_EQ(host.resident(10), 150 * page());

  sched(10, "1000 0 4\n");  // one more timeslice
  seen = listed(host);
  EXPECT_EQ(find(seen, 10), (Seen{10, "p10", 9, 77, 150 * page(), true}));

  // Through the busiest list: the shown process that kept its reading shows
  // its resident size as it is now.
  Machine machine(places());
  write(QStringLiteral("proc/10/schedstat"), "2000 0 9\n");
  // Two listings again, so that this Machine holds a reading together with its schedstat before
  // the page count changes.
  machine.processes();
  machine.processes();
  stat(10, 9, 300, 1);
  clock_ += 2;
  const QJsonArray procs = machine.processes();
  ASSERT_EQ(procs.size(), 2);
  // Both processes have a share of 0, so the lower pid comes first. Its ticks are unchanged, but
  // the size shown is the new 300 pages.
  EXPECT_EQ(procs[0][QStringLiteral("n")].toString(), QStringLiteral("p10"));
  EXPECT_EQ(procs[0][QStringLiteral("c")].toDouble(), 0);
  EXPECT_EQ(procs[0][QStringLiteral("m")].toDouble(), megabytes(300));
}

// /proc is listed again only when a pid was handed out or a process of the
// last listing has gone.
TEST_F(Processes, TheListingIsReusedUntilANewPidOrAGoneProcess) {
  remove(QStringLiteral("proc"));
  task(20, "first", 1, 0, 5, 1);
  // The last field of loadavg is the newest pid handed out. While it stays at 20 the scan keeps
  // its list of pids, so the directory for 21 goes unnoticed until the field moves on.
  write(QStringLiteral("proc/loadavg"), "0.00 0.01 0.05 1/190 20\n");
  HostStats host(path(QStringLiteral("proc")));
  EXPECT_EQ(listed(host).size(), 1u);
  // Not listed yet: the newest pid has not moved on.
  task(21, "second", 1, 0, 5, 1);
  EXPECT_EQ(listed(host).size(), 1u);
  write(QStringLiteral("proc/loadavg"), "0.00 0.01 0.05 1/190 21\n");
  EXPECT_EQ(listed(host).size(), 2u);
}

// On the running system: a process started since the last scan is in the
// next one, and one that has ended is not, whatever was reused.
TEST_F(Processes, TheRealListingFollowsProcessesThatStartAndEnd) {
  HostStats host;
  // Each call makes a full scan with the same HostStats, so what one call remembers can affect the
  // next.
  const auto has = [&](pid_t pid) { return find(listed(host), pid).has_value(); };
  listed(host);
  const auto child = [] {
    const pid_t pid = fork();
    if (pid == 0) {
      // The child sleeps until it is killed. Should pause return, _exit ends it without running
      // the exit handlers or flushing the output buffers copied from the test process.
      pause();
      _exit(0);
    }
    return pid;
  };
  const pid_t a = child();
  ASSERT_GT(a, 0);
  EXPECT_TRUE(has(a));
  // Asked twice so that a scan with nothing new since the last one has to find the child as well.
  EXPECT_TRUE(has(a));
  kill(a, SIGKILL);
  // Until it is waited for, a killed child stays in /proc as a zombie and would still be listed.
  waitpid(a, nullptr, 0);
  EXPECT_FALSE(has(a));
  const pid_t b = child();
  ASSERT_GT(b, 0);
  EXPECT_TRUE(has(b));
  kill(b, SIGKILL);
  waitpid(b, nullptr, 0);
  EXPECT_FALSE(has(b));
  EXPECT_TRUE(has(getpid()));
}

}  // namespace
