/*
 * Forwards each call to a channel made by a function from a separately loaded module. Without that
 * function or channel, calls do nothing or answer false, none or 0.
 */
#include "platform/web/web_socket.h"

#include "platform/core/module.h"

// The module is opened with the first socket.
WebSocket::WebSocket() {
  // Looked up once per process, so a failed lookup also holds for later sockets.
  static MakeWebSocketChannel* const make =
      Module::function<MakeWebSocketChannel>(ZANTOVEL_WEB_SOCKET_MODULE, kMakeWebSocketChannel);
  if (make) channel_.reset(make());
}

WebSocket::~WebSocket() = default;

bool WebSocket::open(const QUrl& url, const QString& origin, double seconds) {
  return channel_ && channel_->open(url, origin, seconds);
}

bool WebSocket::send(const QString& text, double seconds) { return channel_ && channel_->send(text, seconds); }

std::optional<QString> WebSocket::next(Clock::time_point deadline) {
  return channel_ ? channel_->next(deadline) : std::nullopt;
}

// False without a channel too, so it does not prove a connection is open.
bool WebSocket::closed() const { return channel_ && channel_->closed(); }

quint16 WebSocket::localPort() const { return channel_ ? channel_->localPort() : 0; }

void WebSocket::close(int code) {
  if (channel_) channel_->close(code);
}
