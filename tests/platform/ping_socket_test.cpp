#include "platform/host/ping_socket.h"

#include "tests/support/own_network.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <optional>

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

// A raw ICMP socket of the namespace: it sees every echo request the
// loopback receives, and sends replies that no kernel made.
class Forger {
public:
  struct Request {
    in_addr from{}, to{};
    std::uint16_t id = 0;  // as sent, in network order
    std::uint16_t sequence = 0;
  };

  Forger() : fd_(::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP)) {}
  ~Forger() {
    if (fd_ >= 0) ::close(fd_);
  }
  Forger(const Forger&) = delete;
  Forger& operator=(const Forger&) = delete;
  bool open() const { return fd_ >= 0; }

  // The next echo request, within `ms`.
  std::optional<Request> nextRequest(int ms) {
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
      pollfd ready{fd_, POLLIN, 0};
      if (left <= 0 || ::poll(&ready, 1, int(left)) != 1) return std::nullopt;
      unsigned char packet[1024];
      const ssize_t n = ::recv(fd_, packet, sizeof packet, 0);
      if (n < ssize_t(sizeof(iphdr))) continue;
      iphdr ip;
      std::memcpy(&ip, packet, sizeof ip);
      const std::size_t at = ip.ihl * 4u;
      icmphdr icmp;
      if (n < ssize_t(at + sizeof icmp)) continue;
      std::memcpy(&icmp, packet + at, sizeof icmp);
      if (icmp.type != ICMP_ECHO) continue;
      return Request{{ip.saddr}, {ip.daddr}, icmp.un.echo.id, ntohs(icmp.un.echo.sequence)};
    }
  }

  // An echo reply to `request` from `sender`, carrying `sequence`.
  static bool reply(const Request& request, in_addr sender, std::uint16_t sequence) {
    const int fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return false;
    sockaddr_in source{};
    source.sin_family = AF_INET;
    source.sin_addr = sender;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr = request.from;
    unsigned char packet[sizeof(icmphdr) + 56] = {};
    icmphdr icmp{};
    icmp.type = ICMP_ECHOREPLY;
    icmp.un.echo.id = request.id;
    icmp.un.echo.sequence = htons(sequence);
    std::memcpy(packet, &icmp, sizeof icmp);
    icmp.checksum = checksum(packet, sizeof packet);
    std::memcpy(packet, &icmp, sizeof icmp);
    const bool sent = ::bind(fd, reinterpret_cast<const sockaddr*>(&source), sizeof source) == 0 &&
                      ::sendto(fd, packet, sizeof packet, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) ==
                          ssize_t(sizeof packet);
    ::close(fd);
    return sent;
  }

private:
  static std::uint16_t checksum(const unsigned char* bytes, std::size_t size) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2) sum += std::uint32_t(bytes[i] << 8 | bytes[i + 1]);
    while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
    return htons(std::uint16_t(~sum));
  }

  int fd_;
};

in_addr address(const char* text) {
  in_addr a{};
  inet_pton(AF_INET, text, &a);
  return a;
}

// Replies that carry the socket's identifier, made by hand while the kernel
// answers none: only the one from the target with the request's own
// sequence number is taken, not one with another number (an earlier
// request's, the next one's) nor one from another address.
TEST_F(PingSocketTest, TakesOnlyTheReplyToItsOwnRequest) {
  Forger forger;
  ASSERT_TRUE(forger.open());
  ASSERT_TRUE(OwnNetwork::answerEchoes(false));
  enum class Sequence { own, next, earlier };
  struct Forged {
    const char* name;
    Sequence sequence;
    const char* sender;
    bool taken;
  };
  constexpr Forged kForged[] = {
      {"the reply the target would send", Sequence::own, "127.0.0.2", true},
      {"the next sequence number", Sequence::next, "127.0.0.2", false},
      {"the sequence number of the request before", Sequence::earlier, "127.0.0.2", false},
      {"from another address", Sequence::own, "127.0.0.3", false},
  };
  // Long enough for the forged reply to arrive however busy the machine is;
  // the test checks that it did.
  constexpr double kWait = 3;
  std::optional<std::uint16_t> earlier;
  for (const Forged& f : kForged) {
    SCOPED_TRACE(f.name);
    std::atomic<bool> forgedInTime = false;
    auto answer = std::async(std::launch::async, [&] {
      const PingSocket::Answer a = PingSocket::echo(QStringLiteral("127.0.0.2"), f.taken ? 30 : kWait);
      return std::pair(a, forgedInTime.load());
    });
    const std::optional<Forger::Request> request = forger.nextRequest(30000);
    ASSERT_TRUE(request);
    const std::uint16_t sequence = f.sequence == Sequence::own    ? request->sequence
                                   : f.sequence == Sequence::next ? std::uint16_t(request->sequence + 1)
                                                                  : earlier.value_or(request->sequence - 1);
    ASSERT_TRUE(Forger::reply(*request, address(f.sender), sequence));
    forgedInTime = true;
    const auto [got, inTime] = answer.get();
    EXPECT_FALSE(got.refused);
    EXPECT_EQ(got.ms.has_value(), f.taken);
    if (!f.taken) {
      EXPECT_TRUE(inTime) << "the forged reply went out after the wait";
    }
    earlier = request->sequence;
  }
}

}  // namespace
