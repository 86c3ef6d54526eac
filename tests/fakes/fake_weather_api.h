#pragma once

#include "tests/fakes/fake_http_server.h"

#include <QUrlQuery>

#include <memory>
#include <mutex>
#include <vector>

// The geocoding and forecast services on one local server: "/v1/search" and
// "/v1/forecast" answer with the replies the test sets; every other path is a
// 404 page. Queries are recorded decoded.
class FakeWeatherApi final {
public:
  FakeWeatherApi();

  void answer(FakeHttpServer::Reply search, FakeHttpServer::Reply forecast);
  QString origin() const { return server_.origin(); }
  std::vector<QUrlQuery> searches() const;
  std::vector<QUrlQuery> forecasts() const;

  // A forecast answer with these values ("null" leaves a member out).
  static QByteArray forecast(const QByteArray& temperature, const QByteArray& code,
                             const QByteArray& sunrise = "\"2024-06-21T04:43\"",
                             const QByteArray& sunset = "\"2024-06-21T21:33\"");
  static QByteArray match(const QByteArray& name, const QByteArray& latitude, const QByteArray& longitude);

private:
  struct Table {
    std::mutex lock;
    FakeHttpServer::Reply search{404, "no", false};
    FakeHttpServer::Reply forecast{404, "no", false};
  };
  std::shared_ptr<Table> table_ = std::make_shared<Table>();
  FakeHttpServer server_;
};
