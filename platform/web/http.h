#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

// The one HTTP client of the program. Calls block the calling thread (never
// the main thread) and end within their time limit, so a caller's own bounded
// waits stay what they are.
namespace Http {

inline constexpr char kUserAgent[] = "Zantovel";

struct Answer {
  long status = 0;  // the final answer's status code, after redirects
  QByteArray body;
};

// GET with the User-Agent above. Only http and https are spoken, also across
// redirects, and loopback addresses never go through a proxy. Absent on a
// transport error, when `seconds` pass first, or when the body would exceed
// `maxBytes` (the transfer is then stopped).
std::optional<Answer> get(const QUrl& url, double seconds, qsizetype maxBytes);

// POST of `body` as `type`, with the limits of get(). Redirects are not
// followed: the answer is the first one, so the body never goes elsewhere.
std::optional<Answer> post(const QUrl& url, const QByteArray& type, const QByteArray& body, double seconds,
                           qsizetype maxBytes);

}  // namespace Http
