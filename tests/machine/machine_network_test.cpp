/*
 * Checks the transfer rates and the ping time that the sensor reading returns. For the rates, a
 * test sets a base with one reading, rewrites the byte counters, moves clock_ forward by hand and
 * reads again; the rate is the growth of the summed counters divided by the seconds passed. For
 * the ping, small shell scripts or a callback stand in for the real thing, and their runs are
 * counted to show when a new attempt is made. A value of -1 means that no answer has come so far.
 */
#include "machine_fixture.h"

namespace {

class Network : public MachineFixture {
 protected:
  void counters(const char* name, QByteArray received, QByteArray sent) {
    write(QStringLiteral("sys/class/net/%1/statistics/rx_bytes").arg(QLatin1String(name)), received + '\n');
    write(QStringLiteral("sys/class/net/%1/statistics/tx_bytes").arg(QLatin1String(name)), sent + '\n');
  }
};

TEST_F(Network, RatesComeFromTheCountersOfInterfacesThatAreUpAndNotTheLoopback) {
  // The first reading has nothing to compare with, so the rates start at 0. The later 1000000 is
  // eth0 alone: 2000000 more bytes over 2 seconds. The loopback and wlan0 would push it far higher
  // if they were counted.
  Machine machine(places());
  Machine::Readings r = machine.sensors();
  EXPECT_EQ(r.netDn, 0);
  EXPECT_EQ(r.netUp, 0);
  EXPECT_EQ(r.netMs, -1);
  counters("eth0", "7000000", "1400000");
  counters("lo", "990000000", "990000000");
  counters("wlan0", "9000000", "9000000");  // down
  clock_ += 2;
  r = machine.sensors();
  EXPECT_EQ(r.netDn, 1000000);
  EXPECT_EQ(r.netUp, 200000);
}

TEST_F(Network, AnInterfaceCountsWhileItIsUp) {
  Machine machine(places());
  counters("eth0", "7000000", "1400000");
  counters("wlan0", "9000000", "9000000");  // down
  machine.sensors();
  // The two flag values used here, 0x1003 and 0x1002, differ in the lowest bit alone, which is the
  // one that says the interface is up.
  write(QStringLiteral("sys/class/net/wlan0/flags"), "0x1003\n");
  counters("wlan0", "9200000", "9100000");
  clock_ += 2;
  Machine::Readings r = machine.sensors();
  // The base held eth0 alone, 7000000. With wlan0 up the sum is 16200000, so its whole counter
  // enters at once: 9200000 / 2 seconds.
  EXPECT_EQ(r.netDn, 4600000);
  EXPECT_EQ(r.netUp, 4550000);
  write(QStringLiteral("sys/class/net/wlan0/flags"), "0x1002\n");
  clock_ += 2;
  machine.sensors();  // the totals went down: the base moves
  counters("eth0", "7200000", "1600000");
  clock_ += 2;
  r = machine.sensors();
  EXPECT_EQ(r.netDn, 100000);
  EXPECT_EQ(r.netUp, 100000);
}

TEST_F(Network, EveryInterfaceCountsHoweverMany) {
  constexpr int kInterfaces = 200;
  const auto each = [&](int received) {
    for (int i = 0; i < kInterfaces; ++i) {
      const QByteArray name = "veth" + QByteArray::number(i);
      write(QStringLiteral("sys/class/net/%1/flags").arg(QLatin1String(name)), "0x1003\n");
      counters(name.constData(), QByteArray::number(received), "0");
    }
  };
  each(1000);
  // The first reading comes after the counters are at 1000, so each interface adds 2000 bytes over
  // 2 seconds. The fixture's own interfaces stay unchanged and add nothing.
  Machine machine(places());
  machine.sensors();
  each(3000);
  clock_ += 2;
  EXPECT_EQ(machine.sensors().netDn, kInterfaces * 1000);
}

TEST_F(Network, ASampleTooSoonKeepsTheRatesButMovesTheBase) {
  Machine machine(places());
  machine.sensors();
  counters("eth0", "7000000", "1400000");
  clock_ += 2;
  machine.sensors();
  counters("eth0", "7300000", "1400000");
  // 0.3 seconds is too short for a rate, so the old one is shown, but 7300000 becomes the new
  // base. The next rate is then (7700000 - 7300000) / 2 = 200000; from the older base of 7000000
  // it would come out higher.
  clock_ += 0.3;
  Machine::Readings r = machine.sensors();
  EXPECT_EQ(r.netDn, 1000000);
  EXPECT_EQ(r.netUp, 200000);
  counters("eth0", "7700000", "1500000");
  clock_ += 2;
  r = machine.sensors();
  EXPECT_EQ(r.netDn, 200000);
  EXPECT_EQ(r.netUp, 50000);
}

TEST_F(Network, TotalsThatWentDownKeepThePreviousRatesAndBecomeTheBase) {
  Machine machine(places());
  machine.sensors();
  counters("eth0", "7000000", "1400000");
  clock_ += 2;
  machine.sensors();
  // Only the received total falls, yet both rates are held: the sent total rose by 100000, and
  // netUp still shows 200000. Both totals become the base, which is why the following step gives
  // 200000 / 2 received and 0 sent.
  counters("eth0", "100", "1500000");
  clock_ += 2;
  Machine::Readings r = machine.sensors();
  EXPECT_EQ(r.netDn, 1000000);
  EXPECT_EQ(r.netUp, 200000);
  counters("eth0", "200100", "1500000");
  clock_ += 2;
  r = machine.sensors();
  EXPECT_EQ(r.netDn, 100000);
  EXPECT_EQ(r.netUp, 0);
  // Without any interface list the rates stand.
  remove(QStringLiteral("sys/class/net"));
  clock_ += 2;
  r = machine.sensors();
  EXPECT_EQ(r.netDn, 100000);
}

TEST_F(Network, PingsTheTargetOnceAndKeepsTheLastAnsweredTime) {
  Machine::Places p = places();
  // The script records its arguments, and falls silent once a file with the suffix .mute lies
  // beside it. Its last line contains "time 0ms", which must not be taken for the reply's
  // "time=12.345 ms".
  const QString ping = program(QStringLiteral("ping"),
                               "echo \"$@\" > \"$0.args\"\n"
                               "[ -e \"$0.mute\" ] && { echo 'From 127.0.0.1 icmp_seq=1 Destination Host Unreachable'; exit 1; }\n"
                               "echo 'PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.'\n"
                               "echo '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=12.345 ms'\n"
                               "echo '1 packets transmitted, 1 received, 0% packet loss, time 0ms'");
  p.ping = ping;
  Machine machine(p);
  EXPECT_EQ(machine.sensors().netMs, 12.345);  // answered on the first call
  QFile args(ping + QStringLiteral(".args"));
  ASSERT_TRUE(args.open(QIODevice::ReadOnly));
  EXPECT_EQ(args.readAll(), "-c 1 -W 1 127.0.0.1\n");

  write(QStringLiteral("bin/ping.mute"), "");
  // Exactly 8 seconds is still too soon; the next attempt needs more than that, so the further 0.1
  // starts it.
  clock_ += 8;
  EXPECT_EQ(machine.sensors().netMs, 12.345);
  EXPECT_EQ(runs(ping), 1);  // not more than every 8 seconds
  clock_ += 0.1;
  EXPECT_EQ(machine.sensors().netMs, 12.345);  // no answer leaves the last time
  EXPECT_EQ(runs(ping), 2);
}

TEST_F(Network, APingPastItsLimitCountsAsAnAttempt) {
  Machine::Places p = places();
  // The script would print a valid time after 30 seconds. It has to be given up before that, and
  // the attempt still starts the 8 second wait, so the reading 2 seconds later runs nothing.
  const QString ping = program(QStringLiteral("ping"), "sleep 30; echo 'time=1.0 ms'");
  p.ping = ping;
  Machine machine(p);
  EXPECT_EQ(machine.sensors().netMs, -1);
  clock_ += 2;
  EXPECT_EQ(machine.sensors().netMs, -1);
  EXPECT_EQ(runs(ping), 1);
}

// The ping socket's answer stands; only a refusal starts the program.
TEST_F(Network, ThePingSocketAnswersUnlessTheSystemRefusesIt) {
  struct Case {
    const char* name;
    PingSocket::Answer answer;
    double ms;
    int runs;
  };
  const Case cases[] = {
      {"a reply", {false, 7.5}, 7.5, 0},
      {"no reply", {false, std::nullopt}, -1, 0},
      {"refused", {true, std::nullopt}, 12.345, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Machine::Places p = places();
    // A script name per case keeps the run counts apart.
    const QString ping = program(QStringLiteral("ping-") + QString::fromLatin1(c.name).replace(u' ', u'-'),
                                 "echo '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=12.345 ms'");
    p.ping = ping;
    QStringList asked;
    p.echo = [&](const QString& target, double seconds) {
      asked << QStringLiteral("%1 %2").arg(target).arg(seconds);
      return c.answer;
    };
    Machine machine(p);
    EXPECT_EQ(machine.sensors().netMs, c.ms);
    EXPECT_EQ(asked, QStringList{QStringLiteral("127.0.0.1 1")});  // one request, one second for its reply
    EXPECT_EQ(runs(ping), c.runs);
  }
}

TEST_F(Network, TheSystemPingReachesThisComputer) {
  Machine::Places p = places();
  p.ping = QStringLiteral("/usr/bin/ping");
  // A ping without an answer would give -1 and fail the lower bound.
  const double ms = Machine(p).sensors().netMs;
  EXPECT_GE(ms, 0);
  EXPECT_LT(ms, 1000);
}

}  // namespace
