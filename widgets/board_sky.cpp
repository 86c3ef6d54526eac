/*
 * Turns the place the user entered into coordinates with one request, then those into weather and
 * sun times with a second, and keeps the results as ready display words. load() replaces weather_
 * and sun_ from the second answer, and show() hands whatever they hold to the board message. A
 * failure before the coordinates are known empties both, while one after that leaves the words of
 * the last load standing. The moon's lit share is computed from the clock alone, yet it changes
 * only together with the sun times.
 */
#include "widgets/board_sky.h"

#include "language/outside_text.h"
#include "language/tongue.h"
#include "widgets/board_fetch.h"
#include "widgets/widget_setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QUrl>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr double kNewMoon = 947182440;  // 2000-01-06 18:14 UTC
// In days, whereas kNewMoon is in seconds: moonNow() divides by 86400 before it brings the two
// together.
constexpr double kSynodicMonth = 29.530588;

// The shortest fixed-point text that reads back to the same number, always
// with a point: 0.0009, never 9e-04.
QByteArray coordinate(double value) {
  // Fixed notation writes out every digit, more than 300 characters for the largest and smallest
  // doubles, so the buffer is sized for them and not for a coordinate.
  std::array<char, 400> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  if (error != std::errc()) return {};
  QByteArray text(buffer.data(), end - buffer.data());
  // to_chars writes a whole number without a point: 52 arrives as "52" and leaves as "52.0".
  if (!text.contains('.')) text += ".0";
  return text;
}

// printf's "%.0f": no decimals, an exact half to the even neighbour, and the
// sign of a negative zero kept.
QString degrees(double value) {
  // With precision 0, 2.5 gives "2°", 3.5 gives "4°" and -0.4 gives "-0°". Unlike printf, to_chars
  // does not depend on the locale.
  std::array<char, 400> buffer{};
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, 0);
  if (error != std::errc()) return QStringLiteral("0°");
  return QString::fromLatin1(buffer.data(), end - buffer.data()) + QStringLiteral("°");
}

// Qt's JSON keeps a number without fraction as an integer, so "-0.0" reads
// as 0 and loses its sign; the answer's own text still has it.
double temperatureIn(const QByteArray& body, double read) {
  // A comma or brace has to follow the zero, so -0, -0.00 and -0e0 match while -0.04 does not. A
  // string under the same key does not match either.
  static const QRegularExpression negativeZero(
      QStringLiteral("\"temperature_2m\"\\s*:\\s*-0(\\.0*)?([eE][-+]?[0-9]+)?\\s*[,}]"));
  // Only a zero that was read without its sign needs the search through the text.
  if (read != 0 || std::signbit(read)) return read;
  return negativeZero.match(QString::fromUtf8(body)).hasMatch() ? -0.0 : read;
}

bool finiteNumber(const QJsonValue& value) { return value.isDouble() && std::isfinite(value.toDouble()); }

// A failed request, text that is no JSON and JSON that is no object all end as none, so load() has
// one case to test.
std::optional<QJsonObject> jsonObject(const std::optional<QByteArray>& body) {
  if (!body) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(*body);
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

QString placeText() { return Tongue::t(QStringLiteral("Bitte im Programm einen Ort eintragen.")); }

}  // namespace

BoardSky::BoardSky(std::function<WidgetSetup&()> setup, QString geocoding, QString forecast,
                   std::function<double()> wall)
    : setup_(std::move(setup)), geocoding_(std::move(geocoding)), forecast_(std::move(forecast)), wall_(std::move(wall)) {}

std::span<const char* const> BoardSky::kinds() const {
  static constexpr const char* kKinds[] = {"weather", "sun"};
  return kKinds;
}

void BoardSky::show(QJsonObject& board) const {
  board.insert(QStringLiteral("weather"), BoardKeys::object(weather_, placeText()));
  board.insert(QStringLiteral("sun"), BoardKeys::object(sun_, placeText()));
}

void BoardSky::forget() {
  weather_.clear();
  sun_.clear();
}

void BoardSky::load() {
  const QString place = setup_().read(QStringLiteral("place")).trimmed();
  if (place.isEmpty()) return forget();
  // Every character outside the unreserved set is encoded, so "&", "=" and
  // "+" in a place name stay part of the name.
  const QUrl search = QUrl::fromEncoded(geocoding_.toUtf8() + "/v1/search?count=1&name=" +
                                            QUrl::toPercentEncoding(place),
                                        QUrl::StrictMode);
  if (!search.isValid()) return forget();
  const std::optional<QJsonObject> found = jsonObject(BoardFetch::get(search));
  if (!found) return forget();
  const QJsonValue results = found->value(QStringLiteral("results"));
  if (!results.isArray() || results.toArray().isEmpty()) return forget();
  // One entry that is no object rejects the whole answer, although only the first entry is used.
  for (const QJsonValue& result : results.toArray())
    if (!result.isObject()) return forget();
  const QJsonObject first = results.toArray().first().toObject();
  const QJsonValue latitude = first.value(QStringLiteral("latitude"));
  const QJsonValue longitude = first.value(QStringLiteral("longitude"));
  if (!finiteNumber(latitude) || !finiteNumber(longitude)) return forget();
  // The service's spelling of the place is preferred; the user's own text stands in when there is
  // none.
  const QJsonValue named = first.value(QStringLiteral("name"));
  const QString name = OutsideText::cap(named.isString() ? named.toString() : place);

  const QUrl forecast = QUrl::fromEncoded(forecast_.toUtf8() + "/v1/forecast?latitude=" +
                                              coordinate(latitude.toDouble()) + "&longitude=" +
                                              coordinate(longitude.toDouble()) +
                                              "&current=temperature_2m,weather_code&daily=sunrise,sunset"
                                              "&timezone=auto&forecast_days=1",
                                          QUrl::StrictMode);
  // From here on a failure returns without forget(), so the board keeps the last weather and sun
  // times.
  if (!forecast.isValid()) return;
  const std::optional<QByteArray> body = BoardFetch::get(forecast);
  const std::optional<QJsonObject> answer = jsonObject(body);
  if (!answer) return;
  const QJsonValue current = answer->value(QStringLiteral("current"));
  // "current" and "daily" are taken independently: an answer with only one of them renews that
  // half and leaves the other as it was.
  if (current.isObject()) {
    const QJsonObject now = current.toObject();
    const QJsonValue temperature = now.value(QStringLiteral("temperature_2m"));
    const QJsonValue code = now.value(QStringLiteral("weather_code"));
    weather_ = {
        {QStringLiteral("place"), name},
        {QStringLiteral("temp"), degrees(finiteNumber(temperature) ? temperatureIn(*body, temperature.toDouble()) : 0)},
        {QStringLiteral("text"), sky(code.isDouble() ? code.toDouble() : 0)},
        {QStringLiteral("missing"), QString()},
    };
  }
  const QJsonValue daily = answer->value(QStringLiteral("daily"));
  if (daily.isObject()) {
    const QJsonObject day = daily.toObject();
    sun_ = {
        {QStringLiteral("rise"), clock(day.value(QStringLiteral("sunrise")))},
        {QStringLiteral("set"), clock(day.value(QStringLiteral("sunset")))},
        {QStringLiteral("moon"), moonNow()},
        {QStringLiteral("missing"), QString()},
    };
  }
}

QString BoardSky::sky(double value) {
  // Cut toward zero; a code beyond the integers is no code the table knows.
  const double cut = std::trunc(value);
  // Converting a double outside int's range is undefined, so the range is tested first. NaN fails
  // both comparisons and becomes -1 too.
  const bool inRange = cut >= std::numeric_limits<int>::min() && cut <= std::numeric_limits<int>::max();
  const int code = inRange ? static_cast<int>(cut) : -1;
  // The word for every code without a case below, -1 included: 61 and 2000 both give "Regen",
  // while 2.9 is cut to 2 and gives "Überwiegend klar".
  const char* word = "Regen";
  switch (code) {
    case 0: word = "Klar"; break;
    case 1: case 2: word = "Überwiegend klar"; break;
    case 3: word = "Bewölkt"; break;
    case 45: case 48: word = "Nebel"; break;
    case 51: case 53: case 55: case 56: case 57: word = "Niesel"; break;
    case 71: case 73: case 75: case 77: case 85: case 86: word = "Schnee"; break;
    case 80: case 81: case 82: word = "Schauer"; break;
    case 95: case 96: case 99: word = "Gewitter"; break;
    default: break;
  }
  return Tongue::t(QString::fromUtf8(word));
}

QString BoardSky::clock(const QJsonValue& value) {
  QString text;
  if (value.isArray() && !value.toArray().isEmpty() && value.toArray().first().isString())
    text = value.toArray().first().toString();
  // "2024-05-01T05:12" splits into date and time, and the last piece gives "05:12"; seconds would
  // be cut off. The request's timezone=auto makes these local times of the place, so nothing is
  // converted. An empty text has no pieces and stays empty.
  const QStringList pieces = text.split(QLatin1Char('T'), Qt::SkipEmptyParts);
  return pieces.isEmpty() ? QString() : pieces.last().left(5);
}

QString BoardSky::moonNow() const {
  const double days = (wall_() - kNewMoon) / 86400;
  double age = std::fmod(days, kSynodicMonth);
  // fmod keeps the sign of its first operand, so a clock set before the reference new moon gives a
  // negative age; one month more brings it into range.
  if (age < 0) age += kSynodicMonth;
  // The cosine runs once round per month: age 0 gives 0 %, a quarter month (7.38 days) 50 % and
  // half a month (14.77 days) 100 %. Waxing and waning moons of equal light read the same.
  const double light = (1 - std::cos(2 * M_PI * age / kSynodicMonth)) * 0.5 * 100;
  return QString::number(static_cast<long long>(std::round(light))) + QStringLiteral(" %");
}
