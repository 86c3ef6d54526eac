#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <vector>

class QTcpServer;
class SerialQueue;

// A small HTTP/1.1 server on 127.0.0.1 that stands in for web services. Each
// request is answered by the handler on the server's own thread, then the
// connection closes.
class FakeHttpServer final {
public:
  struct Request {
    QString target;  // path and query as sent, still percent-encoded
    QByteArray userAgent;
    QByteArray method;
    std::map<QByteArray, QByteArray> headers;  // names in lower case
    QByteArray body;
  };
  struct Reply {
    int status = 200;
    QByteArray body;
    bool stall = false;  // never answer
    std::vector<std::pair<QByteArray, QByteArray>> headers = {};
  };
  using Handler = std::function<Reply(const Request&)>;

  // The handler must be safe to call on another thread.
  explicit FakeHttpServer(Handler handler);
  ~FakeHttpServer();
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  // "http://127.0.0.1:port"; empty when it could not listen.
  QString origin() const;
  std::vector<Request> requests() const;

  struct Shared;

private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<SerialQueue> queue_;
  QTcpServer* server_ = nullptr;  // lives on the queue
  quint16 port_ = 0;
};
