#include "platform/web_socket.h"

#include <QEventLoop>
#include <QNetworkProxy>
#include <QTimer>
#include <QWebSocket>

#include <functional>

namespace {

constexpr qint64 kMaxMessage = 1 << 20;
constexpr double kCloseSeconds = 0.5;

WebSocket::Clock::time_point after(double seconds) {
  return WebSocket::Clock::now() +
         std::chrono::duration_cast<WebSocket::Clock::duration>(std::chrono::duration<double>(seconds));
}

}  // namespace

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() {
  if (socket_) socket_->abort();
}

bool WebSocket::open(const QUrl& url, const QString& origin, double seconds) {
  if (socket_ || !url.isValid()) return false;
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

bool WebSocket::send(const QString& text, double seconds) {
  if (!socket_ || closed_) return false;
  written_ = 0;
  const qint64 queued = socket_->sendTextMessage(text);
  return waitUntil([&] { return written_ >= queued || closed_; }, after(seconds)) && !closed_;
}

std::optional<QString> WebSocket::next(Clock::time_point deadline) {
  if (!socket_) return std::nullopt;
  waitUntil([this] { return !inbox_.empty() || closed_; }, deadline);
  if (inbox_.empty()) return std::nullopt;
  QString text = std::move(inbox_.front());
  inbox_.pop_front();
  return text;
}

void WebSocket::close(int code) {
  if (!socket_ || closed_) return;
  // Before the handshake there is no peer to tell.
  if (!connected_) return socket_->abort();
  socket_->close(static_cast<QWebSocketProtocol::CloseCode>(code));
  waitUntil([this] { return closed_; }, after(kCloseSeconds));
}

bool WebSocket::waitUntil(const std::function<bool()>& done, Clock::time_point deadline) {
  while (!done()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(left), &loop, &QEventLoop::quit);
    waiting_ = &loop;
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    waiting_ = nullptr;
  }
  return true;
}

void WebSocket::wake() {
  if (waiting_) waiting_->quit();
}
