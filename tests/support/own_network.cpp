#include "tests/support/own_network.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <net/if.h>

#include <cstdlib>
#include <cstring>

namespace {

// Only the loopback: this is not the machine's own namespace, whose settings
// must never be touched.
bool onlyTheLoopback() {
  struct if_nameindex* names = if_nameindex();
  if (!names) return false;
  const bool only = names[0].if_name && std::strcmp(names[0].if_name, "lo") == 0 && !names[1].if_name;
  if_freenameindex(names);
  return only;
}

}  // namespace

bool OwnNetwork::here() {
  static const bool own = qgetenv("ZANTOVEL_TEST_OWN_NETWORK") == "1" && onlyTheLoopback();
  return own;
}

std::uint64_t OwnNetwork::echoRequests() {
  // "IcmpMsg: InType0 InType8 …" then a line of the counts in that order.
  QFile snmp(QStringLiteral("/proc/net/snmp"));
  if (!snmp.open(QIODevice::ReadOnly)) return 0;
  const QList<QByteArray> lines = snmp.readAll().split('\n');
  for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
    if (!lines[i].startsWith("IcmpMsg:") || !lines[i + 1].startsWith("IcmpMsg:")) continue;
    const QList<QByteArray> names = lines[i].simplified().split(' ');
    const QList<QByteArray> counts = lines[i + 1].simplified().split(' ');
    const qsizetype at = names.indexOf("InType8");
    return at > 0 && at < counts.size() ? counts[at].toULongLong() : 0;
  }
  return 0;  // no echo request yet: the kernel lists only the types it has seen
}

bool OwnNetwork::answerEchoes(bool answer) {
  if (!here()) return false;
  QFile ignore(QStringLiteral("/proc/sys/net/ipv4/icmp_echo_ignore_all"));
  return ignore.open(QIODevice::WriteOnly) && ignore.write(answer ? "0\n" : "1\n") == 2;
}
