#include "platform/host/ping_socket.h"

#include "platform/core/deadline.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip_icmp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace {

using Clock = Deadline::Clock;

// Of the size the ping program sends: the 8-byte header and 56 bytes of data.
constexpr std::size_t kPacket = sizeof(icmphdr) + 56;

// The kernel puts the socket's identifier into the request and hands the
// socket only the replies that carry it. An identifier is unique among the
// ping sockets open now only: a late reply to an earlier socket that had the
// same one, or a reply to a raw-socket pinger that chose it too, may still
// come. The sequence number tells ours: each request of this process has
// another, from a random start, so a pinger that counts from 0 or 1 does not
// meet it either.
std::uint16_t nextSequence() {
  static std::atomic<std::uint16_t> next{static_cast<std::uint16_t>(QRandomGenerator::global()->generate())};
  return next++;
}

class Socket final {
 public:
  Socket() : fd_(socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP)) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool isOurReply(const char* packet, ssize_t size, const sockaddr_in& from, const sockaddr_in& to,
                std::uint16_t sequence) {
  if (size < static_cast<ssize_t>(sizeof(icmphdr)) || from.sin_addr.s_addr != to.sin_addr.s_addr) return false;
  icmphdr header;
  std::memcpy(&header, packet, sizeof header);
  return header.type == ICMP_ECHOREPLY && ntohs(header.un.echo.sequence) == sequence;
}

// Waits for the reply until the deadline; its arrival time, none without one.
std::optional<Clock::time_point> awaitReply(int fd, const sockaddr_in& to, std::uint16_t sequence,
                                            Clock::time_point deadline) {
  for (;;) {
    if (!Deadline::readable(fd, deadline)) return std::nullopt;
    char packet[kPacket + 64];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(fd, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&from), &length);
    const Clock::time_point at = Clock::now();
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) return std::nullopt;
    if (isOurReply(packet, n, from, to, sequence)) return at;
  }
}

}  // namespace

PingSocket::Answer PingSocket::echo(const QString& target, double timeoutSeconds) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  if (inet_pton(AF_INET, target.toLatin1().constData(), &to.sin_addr) != 1) return {true, std::nullopt};
  const Socket probe;
  if (probe.fd() < 0) return {true, std::nullopt};

  char request[kPacket] = {};
  icmphdr header{};
  header.type = ICMP_ECHO;
  const std::uint16_t sequence = nextSequence();
  header.un.echo.sequence = htons(sequence);  // the kernel fills in the identifier and the checksum
  std::memcpy(request, &header, sizeof header);
  const Clock::time_point sent = Clock::now();
  const auto deadline = Deadline::after(sent, timeoutSeconds);
  if (sendto(probe.fd(), request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0)
    return {};  // no route, no network: an attempt without a reply
  const auto at = awaitReply(probe.fd(), to, sequence, deadline);
  if (!at) return {};
  return {false, std::chrono::duration<double, std::milli>(*at - sent).count()};
}
