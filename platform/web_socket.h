#pragma once

#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>

class QEventLoop;
class QWebSocket;

// A WebSocket client that blocks the calling thread, which must have an event
// loop (a serial queue, never the main thread): every wait serves that loop in
// a nested loop until its condition holds or its time is up. Incoming text
// messages up to 1 MiB are kept in arrival order; other messages are dropped.
class WebSocket final {
public:
  using Clock = std::chrono::steady_clock;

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
  bool closed() const { return closed_; }
  // Sends the close frame and lets the peer answer it briefly; a socket
  // that never connected is dropped at once.
  void close(int code = 1001);

private:
  bool waitUntil(const std::function<bool()>& done, Clock::time_point deadline);
  void wake();

  std::unique_ptr<QWebSocket> socket_;
  std::deque<QString> inbox_;
  bool connected_ = false;
  bool closed_ = false;
  bool ponged_ = false;
  qint64 written_ = 0;
  QEventLoop* waiting_ = nullptr;
};
