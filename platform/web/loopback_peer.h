#pragma once

#include <QByteArray>
#include <QtGlobal>

// Who is at the other end of a TCP connection to 127.0.0.1. Any user of the
// machine may listen on a loopback port first, so a secret meant for a local
// program of our own user goes out only once the kernel's socket tables
// (/proc/net/tcp and tcp6) say that the listener on that port, and the socket
// that took our connection, belong to this process's user.
namespace LoopbackPeer {

// True when every listener that takes connections to 127.0.0.1:`port` (there
// is at least one) and the server end of our connection from local port
// `local` belong to the effective user of this process. False when the tables
// cannot be read whole.
bool sameUser(quint16 local, quint16 port);

// The same decision over the tables' text, for user id `uid`.
bool sameUser(const QByteArray& tcp, const QByteArray& tcp6, quint16 local, quint16 port, uint uid);

}  // namespace LoopbackPeer
