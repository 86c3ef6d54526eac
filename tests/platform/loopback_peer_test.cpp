/*
 * Checks the rule that decides, from the kernel's TCP tables, whether the far end of a loopback
 * connection belongs to the same user. Hand-written tables for IPv4 and IPv6 cover the mixes of
 * owners, and a real connection then covers the reading of the live tables.
 */
#include "platform/web/loopback_peer.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The column headings that open both tables; a case with no rows still passes them on.
const QByteArray kHead =
    "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n";

// One line of the kernel's table; addresses as the kernel prints them.
QByteArray line(const char* local, const char* remote, const char* state, int uid) {
  return QByteArray("   0: ") + local + ' ' + remote + ' ' + state +
         " 00000000:00000000 00:00000000 00000000 " + QByteArray::number(uid) + "        0 212537 1 0 100 0 0 10 0\n";
}

// Our connection from port 0xDC44 to Discord's port 0x1943 (6467).
constexpr quint16 kLocal = 0xDC44, kPort = 0x1943;
const char* const kAny4 = "00000000:1943";
const char* const kLoop4 = "0100007F:1943";
const char* const kNone4 = "00000000:0000";
const char* const kUs4 = "0100007F:DC44";
const char* const kAny6 = "00000000000000000000000000000000:1943";
const char* const kNone6 = "00000000000000000000000000000000:0000";
const char* const kLoop6 = "0000000000000000FFFF00000100007F:1943";
const char* const kUs6 = "0000000000000000FFFF00000100007F:DC44";

TEST(LoopbackPeer, TheListenerAndTheServerEndMustBothBeOurs) {
  const int me = 1000, other = 65534;
  struct Case {
    const char* name;
    QByteArray tcp, tcp6;
    bool same;
  };
  const Case cases[] = {
      {"ours on 127.0.0.1", line(kLoop4, kNone4, "0A", me) + line(kLoop4, kUs4, "01", me), {}, true},
      {"ours on every address", line(kAny4, kNone4, "0A", me) + line(kLoop4, kUs4, "01", me), {}, true},
      {"another user's listener", line(kLoop4, kNone4, "0A", other) + line(kLoop4, kUs4, "01", other), {}, false},
      {"another user took the connection", line(kLoop4, kNone4, "0A", me) + line(kLoop4, kUs4, "01", other), {},
       false},
      {"another user on every IPv6 address", line(kLoop4, kNone4, "0A", me) + line(kLoop4, kUs4, "01", me),
       line(kAny6, kNone6, "0A", other), false},
      {"ours on IPv6, taken there", {}, line(kAny6, kNone6, "0A", me) + line(kLoop6, kUs6, "01", me), true},
      {"another user on another address", line("0200007F:1943", kNone4, "0A", other) +
       line(kLoop4, kNone4, "0A", me) + line(kLoop4, kUs4, "01", me), {}, true},
      {"another user on another port", line("0100007F:1944", kNone4, "0A", other) +
       line(kLoop4, kNone4, "0A", me) + line(kLoop4, kUs4, "01", me), {}, true},
      {"no server end", line(kLoop4, kNone4, "0A", me), {}, false},
      {"no listener", line(kLoop4, kUs4, "01", me), {}, false},
      {"nothing", {}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LoopbackPeer::sameUser(kHead + c.tcp, kHead + c.tcp6, kLocal, kPort, me), c.same);
  }
}

TEST(LoopbackPeer, ReadsTheKernelsTables) {
  QTcpServer server;
  ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
  QTcpSocket client;
  client.connectToHost(QHostAddress::LocalHost, server.serverPort());
  ASSERT_TRUE(client.waitForConnected(5000));
  ASSERT_TRUE(server.waitForNewConnection(5000));
  EXPECT_TRUE(LoopbackPeer::sameUser(client.localPort(), server.serverPort()));
  // Flipping the lowest bit gives a neighbouring port, such as 56389 for 56388, from which no
  // connection to this server exists.
  EXPECT_FALSE(LoopbackPeer::sameUser(client.localPort() ^ 1, server.serverPort()));
}

}  // namespace
