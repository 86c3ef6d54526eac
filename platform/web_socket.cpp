/*
 * Loads the WebSocket module and forwards each call to the channel it makes. Without a channel,
 * open, send and closed return false, next returns nothing and close does nothing.
 */
#include "platform/web_socket.h"

#include <dlfcn.h>

namespace {

// Opened once, on the first socket, and kept for the rest of the run.
MakeWebSocketChannel* maker() {
  // A failure is remembered as well: a null result is never tried again.
  static MakeWebSocketChannel* const make = []() -> MakeWebSocketChannel* {
    // RTLD_NOW resolves the module's functions here, so an unresolved one fails the load, not a
    // later call.
    void* module = dlopen(ZANTOVEL_WEB_SOCKET_MODULE, RTLD_NOW | RTLD_LOCAL);
    return module ? reinterpret_cast<MakeWebSocketChannel*>(dlsym(module, kMakeWebSocketChannel)) : nullptr;
  }();
  return make;
}

}  // namespace

WebSocket::WebSocket() {
  if (MakeWebSocketChannel* make = maker()) channel_.reset(make());
}

WebSocket::~WebSocket() = default;

bool WebSocket::open(const QUrl& url, const QString& origin, double seconds) {
  return channel_ && channel_->open(url, origin, seconds);
}

bool WebSocket::send(const QString& text, double seconds) { return channel_ && channel_->send(text, seconds); }

std::optional<QString> WebSocket::next(Clock::time_point deadline) {
  return channel_ ? channel_->next(deadline) : std::nullopt;
}

bool WebSocket::closed() const { return channel_ && channel_->closed(); }

void WebSocket::close(int code) {
  if (channel_) channel_->close(code);
}
