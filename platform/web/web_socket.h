#pragma once

#include "platform/web/web_socket_channel.h"

#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

// A WebSocket client that blocks the calling thread, which must have an event
// loop (a serial queue, never the main thread): every wait serves that loop in
// a nested loop until its condition holds or its time is up. Incoming text
// messages up to 1 MiB are kept in arrival order; other messages are dropped.
// Without its module nothing connects.
class WebSocket final {
public:
  using Clock = WebSocketChannel::Clock;

  WebSocket();
  ~WebSocket();
  WebSocket(const WebSocket&) = delete;
  WebSocket& operator=(const WebSocket&) = delete;

  // Connects with the given Origin, completes the handshake and waits for the
  // pong of one ping, all within `seconds`. A refused connection fails at once.
  bool open(const QUrl& url, const QString& origin, double seconds);
  // Queues one text message and waits until it is written, at most `seconds`.
  bool send(const QString& text, double seconds = 2);
  // The next text message; none when the deadline passes first or the peer
  // has closed the connection (the latter at once).
  std::optional<QString> next(Clock::time_point deadline);
  bool closed() const;
  // This end's port of an open connection, else 0.
  quint16 localPort() const;
  // Sends the close frame and lets the peer answer it briefly; a socket
  // that never connected is dropped at once.
  void close(int code = 1001);

private:
  std::unique_ptr<WebSocketChannel> channel_;
};
