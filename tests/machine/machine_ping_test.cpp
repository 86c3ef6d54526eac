#include "machine_fixture.h"

#include "tests/support/own_network.h"

namespace {

// The ping against the kernel of a network namespace of our own, both ways:
// through the ping socket, and through the ping program where the socket is
// refused. The stand-in in the program's place counts its runs and hands over
// to the real one.
class Ping : public MachineFixture, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    MachineFixture::SetUp();
    if (!OwnNetwork::here()) GTEST_SKIP() << "needs a network namespace of its own";
  }
  void TearDown() override { OwnNetwork::answerEchoes(true); }

  bool socketWay() const { return GetParam(); }
};

enum class Time { none, fresh, kept };

struct Step {
  double after;    // seconds since the step before
  bool answering;  // the namespace answers echo requests
  bool attempt;    // an echo request goes out
  Time time;
};

struct Story {
  const char* name;
  std::vector<Step> steps;
};

const Story kStories[] = {
    {"a reply on the first call counts at once", {{0, true, true, Time::fresh}}},
    {"no reply, a reply, then a later failure",
     {
         {0, false, true, Time::none},
         {2, true, false, Time::none},   // within 8 seconds of the failed attempt
         {6.5, true, true, Time::fresh},
         {8.5, false, true, Time::kept},  // the failure keeps the last time
         {0.5, true, false, Time::kept},
     }},
};

TEST_P(Ping, EveryEightSecondsAtMostKeepingTheLastAnsweredTime) {
  for (const Story& story : kStories) {
    SCOPED_TRACE(story.name);
    remove(QStringLiteral("bin/ping.runs"));
    Machine::Places p = places();
    p.ping = program(QStringLiteral("ping"), "exec /usr/bin/ping \"$@\"");
    if (socketWay()) p.echo = PingSocket::echo;
    Machine machine(p);
    int attempts = 0;
    double last = -1;
    for (const Step& step : story.steps) {
      SCOPED_TRACE(step.after);
      ASSERT_TRUE(OwnNetwork::answerEchoes(step.answering));
      clock_ += step.after;
      const std::uint64_t before = OwnNetwork::echoRequests();
      const double ms = machine.sensors().netMs;
      attempts += step.attempt ? 1 : 0;
      EXPECT_EQ(OwnNetwork::echoRequests() - before, step.attempt ? 1u : 0u);
      EXPECT_EQ(runs(p.ping), socketWay() ? 0 : attempts);
      switch (step.time) {
        case Time::none:
          EXPECT_EQ(ms, -1);
          break;
        case Time::fresh:
          EXPECT_GT(ms, 0);
          EXPECT_LT(ms, 1000);  // within the one second the reply may take
          break;
        case Time::kept:
          EXPECT_EQ(ms, last);
          break;
      }
      last = ms;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothWays, Ping, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& way) {
                           return std::string(way.param ? "PingSocket" : "PingProgramWhereTheSocketIsRefused");
                         });

}  // namespace
