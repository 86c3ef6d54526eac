#include "platform/core/process.h"
#include "machine/machine.h"

namespace {

// One echo request at most this often; it waits one second for the reply. The
// ping program's whole run is cut off after 1.4 seconds.
constexpr double kPingEvery = 8.0;
constexpr double kReplyWait = 1.0;
constexpr double kPingLimit = 1.4;
// Rates over shorter intervals than this jump about too much to be shown.
constexpr double kShortest = 0.4;

// "64 bytes from …: icmp_seq=1 ttl=57 time=12.3 ms" → 12.3
std::optional<double> replyTime(const QString& out) {
  const qsizetype at = out.indexOf(QLatin1String("time="));
  if (at < 0) return std::nullopt;
  qsizetype end = at + 5;
  while (end < out.size() && (out[end].isDigit() || out[end] == QLatin1Char('.'))) ++end;
  bool ok = false;
  const double ms = out.mid(at + 5, end - at - 5).toDouble(&ok);
  return ok ? std::optional(ms) : std::nullopt;
}

}  // namespace

Machine::Network Machine::network() {
  if (const auto traffic = host_.traffic()) {
    const double t = now();
    const double elapsed = t - net_.stamp;
    if (net_.ready && elapsed > kShortest && traffic->received >= net_.down && traffic->sent >= net_.up) {
      net_.downRate = double(traffic->received - net_.down) / elapsed;
      net_.upRate = double(traffic->sent - net_.up) / elapsed;
    }
    net_.down = traffic->received;
    net_.up = traffic->sent;
    net_.stamp = t;
    net_.ready = true;
  }
  ping();
  return {net_.downRate, net_.upRate, pingMs_};
}

void Machine::ping() {
  const double t = now();
  if (!(t - pingStamp_ > kPingEvery)) return;
  pingStamp_ = t;  // a failed attempt counts too
  // The socket spares the start of a program every eight seconds; the
  // program serves where the system keeps ping sockets from our groups.
  const PingSocket::Answer answer = places_.echo ? places_.echo(places_.pingTarget, kReplyWait)
                                                 : PingSocket::Answer{true, std::nullopt};
  const std::optional<double> ms = answer.refused ? pingProgram() : answer.ms;
  if (ms) pingMs_ = *ms;
}

std::optional<double> Machine::pingProgram() const {
  return replyTime(Process::run(places_.ping,
                                {QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-W"), QStringLiteral("1"),
                                 places_.pingTarget},
                                kPingLimit));
}
