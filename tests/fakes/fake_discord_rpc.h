#pragma once

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QWebSocketServer;
class SerialQueue;

// The Discord application's local RPC socket: a WebSocket server on
// 127.0.0.1 on its own thread. Every connection first gets a READY event;
// each command it receives is recorded and answered by the script.
class FakeDiscordRpc final {
public:
  struct Reply {
    QJsonObject message;  // sent as one text message
    double delay = 0;     // seconds after the command came
    bool close = false;   // close the connection instead
  };
  // Runs on the fake's thread.
  using Script = std::function<std::vector<Reply>(const QJsonObject& command)>;

  struct Connection {
    QString origin;
    QString query;
    std::vector<QJsonObject> commands;
    int closeCode = -1;  // -1 while open
  };

  // On `port`, or on any free one when 0.
  explicit FakeDiscordRpc(Script script, quint16 port = 0);
  ~FakeDiscordRpc();
  FakeDiscordRpc(const FakeDiscordRpc&) = delete;
  FakeDiscordRpc& operator=(const FakeDiscordRpc&) = delete;

  quint16 port() const { return port_; }  // 0 when it could not listen
  std::vector<Connection> connections() const;

  struct Shared;

private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<SerialQueue> queue_;
  QWebSocketServer* server_ = nullptr;  // lives on the queue
  quint16 port_ = 0;
};
