/*
 * Serves two canned replies chosen by request path alone, and builds JSON bodies for tests to put
 * in them. The handler and answer() share one locked table, so replies can be swapped while the
 * server runs, and each stays in force until the next answer(). searches() and forecasts() filter
 * the server's own request record by path.
 */
#include "tests/fakes/fake_weather_api.h"

#include <QUrl>

namespace {

std::vector<QUrlQuery> queries(const std::vector<FakeHttpServer::Request>& requests, const QString& path) {
  std::vector<QUrlQuery> out;
  for (const auto& request : requests) {
    const QUrl url(QStringLiteral("http://x") + request.target);
    if (url.path() == path) out.emplace_back(url.query(QUrl::FullyEncoded));
  }
  return out;
}

}  // namespace

FakeWeatherApi::FakeWeatherApi()
    : server_([table = table_](const FakeHttpServer::Request& request) {
        const QString path = QUrl(QStringLiteral("http://x") + request.target).path();
        const std::lock_guard guard(table->lock);
        if (path == QLatin1String("/v1/search")) return table->search;
        if (path == QLatin1String("/v1/forecast")) return table->forecast;
        // The type is spelled out because a lambda's returns must all deduce to the same one.
        return FakeHttpServer::Reply{404, "<html>Not found</html>", false};
      }) {}

void FakeWeatherApi::answer(FakeHttpServer::Reply search, FakeHttpServer::Reply forecast) {
  const std::lock_guard guard(table_->lock);
  table_->search = std::move(search);
  table_->forecast = std::move(forecast);
}

std::vector<QUrlQuery> FakeWeatherApi::searches() const { return queries(server_.requests(), "/v1/search"); }
std::vector<QUrlQuery> FakeWeatherApi::forecasts() const { return queries(server_.requests(), "/v1/forecast"); }

// Sunrise and sunset go in as raw JSON, so a string needs its own quotes, while match() adds the
// quotes around a name itself.
QByteArray FakeWeatherApi::forecast(const QByteArray& temperature, const QByteArray& code, const QByteArray& sunrise,
                                    const QByteArray& sunset) {
  QByteArray current;
  if (temperature != "null") current += "\"temperature_2m\": " + temperature;
  // The comma goes in only after a temperature: with "null" and "3" the object holds just
  // "weather_code": 3.
  if (code != "null") current += QByteArray(current.isEmpty() ? "" : ", ") + "\"weather_code\": " + code;
  return "{\"current\": {" + current + "}, \"daily\": {\"sunrise\": [" + sunrise + "], \"sunset\": [" + sunset +
         "]}}";
}

QByteArray FakeWeatherApi::match(const QByteArray& name, const QByteArray& latitude, const QByteArray& longitude) {
  QByteArray first = "\"latitude\": " + latitude + ", \"longitude\": " + longitude;
  if (name != "null") first += ", \"name\": \"" + name + "\"";
  return "{\"results\": [{" + first + "}]}";
}
