#pragma once

#include <QString>

#include <optional>

// One ICMP echo request through the kernel's ping socket (a datagram socket
// that needs no privilege and no program of its own). The system opens it
// only to the groups in net.ipv4.ping_group_range, and not at all without
// kernel support.
namespace PingSocket {

struct Answer {
  // No echo was sent: the system refused the socket, or the target is no
  // IPv4 address in dotted form. The caller must take another way.
  bool refused = false;
  // Milliseconds from the send to the reply; none when no reply came in time
  // or the request could not go out.
  std::optional<double> ms;
};

// Sends one echo request to `target` and waits at most `timeoutSeconds` for
// its reply. Safe on any thread.
Answer echo(const QString& target, double timeoutSeconds);

}  // namespace PingSocket
