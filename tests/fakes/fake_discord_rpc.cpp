/*
 * Runs a scripted WebSocket conversation on a queue of its own. The constructor listens there, and
 * each accepted socket gets a greeting, has its commands recorded and receives the replies the
 * script returns. The record sits in Shared, held by both the socket handlers and the owning
 * object, so access from the test's thread goes through its mutex. Setup and teardown run
 * synchronously on the queue because Qt sockets must be used on the thread they live on.
 */
#include "tests/fakes/fake_discord_rpc.h"

#include "platform/core/serial_queue.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QTimer>
#include <QWebSocket>
#include <QWebSocketServer>

#include <mutex>

struct FakeDiscordRpc::Shared {
  Script script;
  mutable std::mutex lock;
  std::vector<Connection> connections;
};

namespace {

QString compact(const QJsonObject& message) {
  return QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
}

void serve(QWebSocket* socket, const std::shared_ptr<FakeDiscordRpc::Shared>& shared) {
  std::size_t index = 0;
  {
    std::lock_guard guard(shared->lock);
    // Connections are only appended, so the index stays right, while a reference would dangle once
    // the vector grows.
    index = shared->connections.size();
    shared->connections.push_back({socket->origin(), socket->requestUrl().query(), {}, -1});
  }
  QObject::connect(socket, &QWebSocket::textMessageReceived, socket, [socket, shared, index](const QString& text) {
    const QJsonObject command = QJsonDocument::fromJson(text.toUtf8()).object();
    {
      std::lock_guard guard(shared->lock);
      shared->connections[index].commands.push_back(command);
    }
    // Called without the lock, so a script may itself call connections().
    for (const FakeDiscordRpc::Reply& reply : shared->script(command)) {
      // A delay of 0.25 becomes 250 ms. With the socket as context, the timer is dropped if the
      // socket is deleted first.
      QTimer::singleShot(static_cast<int>(reply.delay * 1000), socket, [socket, reply] {
        if (reply.close) socket->close(QWebSocketProtocol::CloseCodeNormal);
        else socket->sendTextMessage(compact(reply.message));
      });
    }
  });
  QObject::connect(socket, &QWebSocket::disconnected, socket, [socket, shared, index] {
    {
      std::lock_guard guard(shared->lock);
      shared->connections[index].closeCode = socket->closeCode();
    }
    socket->deleteLater();
  });
  socket->sendTextMessage(compact({{"cmd", "DISPATCH"}, {"evt", "READY"}, {"data", QJsonObject{{"v", 1}}}}));
}

}  // namespace

FakeDiscordRpc::FakeDiscordRpc(Script script, quint16 port)
    : shared_(std::make_shared<Shared>()), queue_(std::make_unique<SerialQueue>(QStringLiteral("fake.discord"))) {
  shared_->script = std::move(script);
  port_ = queue_->sync([&]() -> quint16 {
    server_ = new QWebSocketServer(QStringLiteral("fake discord"), QWebSocketServer::NonSecureMode, queue_->context());
    // Returning 0 leaves port_ at 0; server_ is already set, so the destructor still deletes it.
    if (!server_->listen(QHostAddress::LocalHost, port)) return 0;
    QObject::connect(server_, &QWebSocketServer::newConnection, server_, [server = server_, shared = shared_] {
      while (QWebSocket* socket = server->nextPendingConnection()) {
        socket->setParent(server);
        serve(socket, shared);
      }
    });
    return server_->serverPort();
  });
}

FakeDiscordRpc::~FakeDiscordRpc() {
  queue_->sync([&] {
    // Cuts the handlers first, so that deleting the server does not run the disconnected handler
    // on sockets being destroyed.
    for (QWebSocket* socket : server_->findChildren<QWebSocket*>()) socket->disconnect();
    delete server_;
  });
}

std::vector<FakeDiscordRpc::Connection> FakeDiscordRpc::connections() const {
  std::lock_guard guard(shared_->lock);
  return shared_->connections;
}
