/*
 * Decides from environment variables whether there is a session to show windows in and which Qt
 * platform suits it. For a named Wayland display the variable alone is not enough, so a trial
 * connection is made to its socket. Nothing here needs an application object.
 */
#include "platform/desktop/graphical_session.h"

#include <QString>
#include <QtGlobal>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Where libwayland looks for the compositor: the name as a path when it is
// absolute, else in the runtime folder.
QByteArray waylandSocket() {
  const QByteArray name = qgetenv("WAYLAND_DISPLAY");
  if (name.isEmpty() || name.startsWith('/')) return name;
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  if (runtime.isEmpty()) return {};
  return runtime + '/' + name;
}

bool answers(const QByteArray& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must be shorter than sun_path, so that a zero from the cleared structure still ends
  // it.
  if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
  const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return false;
  // Connects instead of looking for the file, because a socket file can outlive the compositor
  // that made it.
  const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(socket);
  return connected;
}

}  // namespace

bool GraphicalSession::present() {
  if (!qEnvironmentVariableIsEmpty("DISPLAY")) return true;
  if (!qEnvironmentVariableIsEmpty("WAYLAND_SOCKET")) return true;
  return answers(waylandSocket());
}

// Does not probe: without DISPLAY it names "wayland" even when present() would be false.
QByteArray GraphicalSession::platform() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return {};
  return qEnvironmentVariableIsEmpty("DISPLAY") ? QByteArrayLiteral("wayland") : QByteArrayLiteral("xcb");
}

bool GraphicalSession::waylandSession() {
  return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}
