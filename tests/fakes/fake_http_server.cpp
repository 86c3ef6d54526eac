/*
 * Answers HTTP requests on a queue of its own, one request to a connection. Each readyRead looks
 * at the bytes so far until head and body are complete; then the request is recorded, handed to
 * the handler and its reply written. Shared carries the handler and the record between the queue
 * and the test's thread. The server and its sockets are created and deleted on the queue.
 */
#include "tests/fakes/fake_http_server.h"

#include "platform/core/serial_queue.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <mutex>

struct FakeHttpServer::Shared {
  Handler handler;
  // Guards requests only; the handler is set before the server listens and is not replaced
  // afterwards.
  mutable std::mutex lock;
  std::vector<Request> requests;
};

namespace {

QByteArray reason(int status) {
  switch (status) {
    case 200: return "OK";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
  }
}

// "GET /a?b=1 HTTP/1.1" gives the method GET and the target "/a?b=1"; a first line of fewer than
// two words gives nullopt. Lines without a name before a colon are skipped, and a repeated header
// keeps its last value.
std::optional<FakeHttpServer::Request> parse(const QByteArray& head) {
  const QList<QByteArray> lines = head.split('\n');
  const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
  if (first.size() < 2) return std::nullopt;
  FakeHttpServer::Request request;
  request.method = first[0];
  request.target = QString::fromLatin1(first[1]);
  for (const QByteArray& line : lines.mid(1)) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) request.headers[line.left(colon).trimmed().toLower()] = line.mid(colon + 1).trimmed();
  }
  request.userAgent = request.headers["user-agent"];
  return request;
}

void serve(QTcpSocket* socket, const std::shared_ptr<FakeHttpServer::Shared>& shared) {
  // Peeking leaves the bytes in the socket, so a request that comes in pieces is examined from its
  // start each time.
  const QByteArray seen = socket->peek(1 << 20);
  const qsizetype end = seen.indexOf("\r\n\r\n");
  if (end < 0) return;
  auto request = parse(seen.left(end + 4));
  const qsizetype length = request ? request->headers["content-length"].toLongLong() : 0;
  // With the blank line found at 96 and a content length of 20, 96 + 4 + 20 = 120 bytes must be
  // there.
  if (seen.size() < end + 4 + length) return;  // the body is still coming
  socket->read(end + 4);
  if (request) request->body = socket->read(length);
  // Stops further readyRead signals from serving this request again. It also cuts the link to
  // deleteLater, so the socket lives on as a child of the server.
  socket->disconnect();
  if (!request) {
    socket->disconnectFromHost();
    return;
  }
  {
    std::lock_guard guard(shared->lock);
    shared->requests.push_back(*request);
  }
  // Runs after the request is recorded and with the lock released, so the handler may call
  // requests() and find this one.
  const FakeHttpServer::Reply reply = shared->handler(*request);
  if (reply.stall) return;  // the socket stays open until the server goes
  QByteArray extra;
  for (const auto& [name, value] : reply.headers) extra += "\r\n" + name + ": " + value;
  socket->write("HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reason(reply.status) + extra +
                "\r\nContent-Length: " + QByteArray::number(reply.body.size()) + "\r\nConnection: close\r\n\r\n" +
                reply.body);
  // Qt closes the connection only after the pending bytes are written.
  socket->disconnectFromHost();
}

}  // namespace

FakeHttpServer::FakeHttpServer(Handler handler)
    : shared_(std::make_shared<Shared>()), queue_(std::make_unique<SerialQueue>(QStringLiteral("fake.http"))) {
  shared_->handler = std::move(handler);
  port_ = queue_->sync([&]() -> quint16 {
    server_ = new QTcpServer(queue_->context());
    if (!server_->listen(QHostAddress::LocalHost, 0)) return 0;
    QObject::connect(server_, &QTcpServer::newConnection, server_, [server = server_, shared = shared_] {
      while (QTcpSocket* socket = server->nextPendingConnection()) {
        socket->setParent(server);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, shared] { serve(socket, shared); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
      }
    });
    return server_->serverPort();
  });
}

FakeHttpServer::~FakeHttpServer() {
  // Takes the sockets along as children, the stalled ones included.
  queue_->sync([&] { delete server_; });
}

QString FakeHttpServer::origin() const {
  return port_ ? QStringLiteral("http://127.0.0.1:%1").arg(port_) : QString();
}

std::vector<FakeHttpServer::Request> FakeHttpServer::requests() const {
  std::lock_guard guard(shared_->lock);
  return shared_->requests;
}
