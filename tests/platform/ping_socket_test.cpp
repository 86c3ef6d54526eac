#include "platform/host/ping_socket.h"

#include "tests/support/own_network.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Clock = std::chrono::steady_clock;

// Against the kernel of a network namespace of our own, whose loopback
// answers echo requests to any 127.x.y.z unless told not to.
class PingSocketTest : public testing::Test {
 protected:
  void SetUp() override {
    if (!OwnNetwork::here()) GTEST_SKIP() << "needs a network namespace of its own";
  }
  void TearDown() override { OwnNetwork::answerEchoes(true); }
};

struct Case {
  const char* name;
  const char* target;
  bool answering;  // the namespace answers echo requests
  bool refused;
  bool replied;
};

constexpr Case kCases[] = {
    {"the loopback answers", "127.0.0.1", true, false, true},
    {"the reply comes from the address asked", "127.0.0.2", true, false, true},
    {"no reply within the wait", "127.0.0.1", false, false, false},
    {"a host name is no address", "localhost", true, true, false},
    {"an address with a fifth part", "127.0.0.1.5", true, true, false},
    {"nothing at all", "", true, true, false},
};

TEST_F(PingSocketTest, SendsOneRequestAndTimesItsReplyFromTheSend) {
  // Returns at the reply; without one it waits this long.
  constexpr double kWait = 0.3;
  constexpr double kLong = 30;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(OwnNetwork::answerEchoes(c.answering));
    const std::uint64_t before = OwnNetwork::echoRequests();
    const Clock::time_point start = Clock::now();
    const PingSocket::Answer answer = PingSocket::echo(QString::fromLatin1(c.target), c.replied ? kLong : kWait);
    const double took = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    EXPECT_EQ(answer.refused, c.refused);
    EXPECT_EQ(OwnNetwork::echoRequests() - before, c.refused ? 0u : 1u);
    ASSERT_EQ(answer.ms.has_value(), c.replied);
    if (answer.ms) {
      // Measured within the call, from the send on.
      EXPECT_GT(*answer.ms, 0);
      EXPECT_LE(*answer.ms, took);
    } else if (!c.refused) {
      EXPECT_GE(took, kWait * 1000);  // the whole wait, not given up early
    }
  }
}

}  // namespace
