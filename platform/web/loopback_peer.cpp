#include "platform/web/loopback_peer.h"

#include "platform/core/kernel_files.h"

#include <QList>

#include <unistd.h>

#include <array>
#include <cstring>
#include <optional>

namespace {

// Far beyond any desktop's sockets; a table this long is not trusted whole.
constexpr int kTableLimit = 16 << 20;
constexpr char kListening[] = "0A";

using Address = std::array<unsigned char, 16>;  // IPv4 in the mapped IPv6 form

struct Endpoint {
  Address address{};
  quint16 port = 0;
};

struct Socket {
  Endpoint local, remote;
  bool listening = false;
  uint uid = 0;
};

// The kernel prints each 32-bit word of an address as the hex of the
// number in this machine's byte order.
std::optional<Endpoint> endpoint(const QByteArray& field) {
  const QList<QByteArray> parts = field.split(':');
  if (parts.size() != 2 || (parts[0].size() != 8 && parts[0].size() != 32)) return std::nullopt;
  bool ok = false;
  Endpoint e;
  e.port = static_cast<quint16>(parts[1].toUInt(&ok, 16));
  if (!ok) return std::nullopt;
  const qsizetype words = parts[0].size() / 8;
  // An IPv4 address takes the last word of the mapped form ::ffff:a.b.c.d.
  if (words == 1) e.address[10] = e.address[11] = 0xff;
  for (qsizetype w = 0; w < words; ++w) {
    const quint32 value = parts[0].mid(w * 8, 8).toUInt(&ok, 16);
    if (!ok) return std::nullopt;
    std::memcpy(e.address.data() + 16 - 4 * (words - w), &value, 4);
  }
  return e;
}

std::optional<Socket> socket(const QByteArray& line) {
  const QList<QByteArray> fields = line.simplified().split(' ');
  if (fields.size() < 8) return std::nullopt;
  const auto local = endpoint(fields[1]), remote = endpoint(fields[2]);
  bool ok = false;
  const uint uid = fields[7].toUInt(&ok);
  if (!local || !remote || !ok) return std::nullopt;
  return Socket{*local, *remote, fields[3] == kListening, uid};
}

Address mapped(unsigned char a, unsigned char b, unsigned char c, unsigned char d) {
  return {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, a, b, c, d};
}

const Address kLoopback = mapped(127, 0, 0, 1);

// A listener on one of these takes connections to 127.0.0.1 (the IPv6 "any"
// address does unless the socket is IPv6 only, which the table does not say).
bool takesLoopback(const Address& address) {
  return address == kLoopback || address == mapped(0, 0, 0, 0) || address == Address{};
}

}  // namespace

bool LoopbackPeer::sameUser(quint16 local, quint16 port) {
  const auto tcp = KernelFiles::read(QStringLiteral("/proc/net/tcp"), kTableLimit);
  const auto tcp6 = KernelFiles::read(QStringLiteral("/proc/net/tcp6"), kTableLimit);
  if (!tcp || tcp->size() >= kTableLimit || (tcp6 && tcp6->size() >= kTableLimit)) return false;
  return sameUser(*tcp, tcp6.value_or(QByteArray()), local, port, geteuid());
}

bool LoopbackPeer::sameUser(const QByteArray& tcp, const QByteArray& tcp6, quint16 local, quint16 port, uint uid) {
  bool listener = false, server = false;
  for (const QByteArray& table : {tcp, tcp6}) {
    const QList<QByteArray> lines = table.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {  // the first line names the columns
      const std::optional<Socket> s = socket(lines[i]);
      if (!s || s->local.port != port) continue;
      if (s->listening && takesLoopback(s->local.address)) {
        if (s->uid != uid) return false;
        listener = true;
      } else if (!s->listening && s->local.address == kLoopback && s->remote.address == kLoopback &&
                 s->remote.port == local) {
        if (s->uid != uid) return false;
        server = true;
      }
    }
  }
  return listener && server;
}
