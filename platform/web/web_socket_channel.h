#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>

// What a WebSocket client module provides (see web_socket.h for the rules of
// each call). The module is a library of its own, opened on first use, so the
// program does not carry Qt's network stack while nobody needs a socket.
class WebSocketChannel {
public:
  using Clock = std::chrono::steady_clock;

  virtual ~WebSocketChannel() = default;
  virtual bool open(const QUrl& url, const QString& origin, double seconds) = 0;
  virtual bool send(const QString& text, double seconds) = 0;
  virtual std::optional<QString> next(Clock::time_point deadline) = 0;
  virtual bool closed() const = 0;
  virtual quint16 localPort() const = 0;
  virtual void close(int code) = 0;
};

// The module's one entry point: a new channel, owned by the caller.
extern "C" {
using MakeWebSocketChannel = WebSocketChannel*();
}
inline constexpr char kMakeWebSocketChannel[] = "zantovelMakeWebSocketChannel";
