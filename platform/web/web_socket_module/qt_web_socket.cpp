/*
 * Makes Qt's asynchronous QWebSocket usable through blocking calls. The signal handlers connected
 * in open only record what happened, in flags, a byte count and the inbox, and then call wake.
 * That quits the nested loop in waitUntil, which checks its condition again and goes on waiting if
 * it does not hold yet. open has to come first; until then the other calls return at once. The
 * channel leaves the library through one exported C function.
 */
#include "platform/web/web_socket_channel.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebSocket>

#include <deque>
#include <functional>
#include <memory>

namespace {

constexpr qint64 kMaxMessage = 1 << 20;
constexpr double kCloseSeconds = 0.5;

using Clock = WebSocketChannel::Clock;

Clock::time_point after(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Qt's WebSocket, waited on in nested event loops of the calling thread.
class QtWebSocketChannel final : public WebSocketChannel {
public:
  ~QtWebSocketChannel() override {
    // Members go in reverse order, so inbox_ would be gone before socket_. Aborting here lets the
    // state handler run while every field still exists.
    if (socket_) socket_->abort();
  }
  bool open(const QUrl& url, const QString& origin, double seconds) override;
  bool send(const QString& text, double seconds) override;
  std::optional<QString> next(Clock::time_point deadline) override;
  bool closed() const override { return closed_; }
  quint16 localPort() const override { return socket_ && connected_ && !closed_ ? socket_->localPort() : 0; }
  void close(int code) override;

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

bool QtWebSocketChannel::open(const QUrl& url, const QString& origin, double seconds) {
  // One attempt per channel: socket_ stays set after a failed open, so a second call is refused.
  if (socket_ || !url.isValid()) return false;
  // One deadline covers both waits: with 5 seconds and a handshake of 3, the pong has 2 left.
  const Clock::time_point deadline = after(seconds);
  // The constructor's origin is the only one sent: a request header as well
  // would make the handshake carry it twice.
  socket_ = std::make_unique<QWebSocket>(origin);
  socket_->setProxy(QNetworkProxy::NoProxy);
  socket_->setMaxAllowedIncomingMessageSize(kMaxMessage);
  socket_->setMaxAllowedIncomingFrameSize(kMaxMessage);
  QWebSocket* s = socket_.get();
  QObject::connect(s, &QWebSocket::connected, s, [this] {
    connected_ = true;
    wake();
  });
  // The signal reports changes only, so this is a return to the unconnected state. A refused
  // connection ends here too, which lets open fail before its deadline.
  QObject::connect(s, &QWebSocket::stateChanged, s, [this](QAbstractSocket::SocketState state) {
    if (state != QAbstractSocket::UnconnectedState) return;
    closed_ = true;
    wake();
  });
  QObject::connect(s, &QWebSocket::textMessageReceived, s, [this](const QString& text) {
    inbox_.push_back(text);
    wake();
  });
  QObject::connect(s, &QWebSocket::pong, s, [this](quint64, const QByteArray&) {
    ponged_ = true;
    wake();
  });
  QObject::connect(s, &QWebSocket::bytesWritten, s, [this](qint64 bytes) {
    written_ += bytes;
    wake();
  });
  s->open(url);
  if (!waitUntil([this] { return connected_ || closed_; }, deadline) || closed_) return false;
  s->ping();
  return waitUntil([this] { return ponged_ || closed_; }, deadline) && !closed_;
}

bool QtWebSocketChannel::send(const QString& text, double seconds) {
  if (!socket_ || closed_) return false;
  // Reset before the send, so that bytes reported from then on count for this message.
  written_ = 0;
  const qint64 queued = socket_->sendTextMessage(text);
  return waitUntil([&] { return written_ >= queued || closed_; }, after(seconds)) && !closed_;
}

std::optional<QString> QtWebSocketChannel::next(Clock::time_point deadline) {
  if (!socket_) return std::nullopt;
  // The result is not needed: the inbox decides, so messages that came before a close are still
  // handed out.
  waitUntil([this] { return !inbox_.empty() || closed_; }, deadline);
  if (inbox_.empty()) return std::nullopt;
  QString text = std::move(inbox_.front());
  inbox_.pop_front();
  return text;
}

void QtWebSocketChannel::close(int code) {
  if (!socket_ || closed_) return;
  // Before the handshake there is no peer to tell.
  if (!connected_) return socket_->abort();
  socket_->close(static_cast<QWebSocketProtocol::CloseCode>(code));
  waitUntil([this] { return closed_; }, after(kCloseSeconds));
}

bool QtWebSocketChannel::waitUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  // The condition is checked before the clock, so one that already holds succeeds even after the
  // deadline. Any signal may end the loop, hence the repeated check.
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    QEventLoop loop;
    // The loop is the timer's context, so a timer still pending when wake ends the wait dies with
    // it.
    QTimer::singleShot(std::chrono::milliseconds(left), &loop, &QEventLoop::quit);
    waiting_ = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiting_ = nullptr;
  }
  return true;
}

void QtWebSocketChannel::wake() {
  // Outside a wait there is no loop to quit, and the recorded state is enough for the next call.
  if (waiting_) waiting_->quit();
}

}  // namespace

// C linkage and default visibility keep the plain name findable by dlsym.
extern "C" __attribute__((visibility("default"))) WebSocketChannel* zantovelMakeWebSocketChannel() {
  return new QtWebSocketChannel();
}
