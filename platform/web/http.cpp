#include "platform/web/http.h"

#include "platform/core/lazy_library.h"

#include <curl/curl.h>

#include <cmath>
#include <memory>

namespace {

struct Sink {
  QByteArray body;
  qsizetype maxBytes = 0;
};

size_t collect(char* data, size_t size, size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const size_t n = size * count;
  // Returning less than was offered makes libcurl stop the transfer.
  if (sink->body.size() + static_cast<qsizetype>(n) > sink->maxBytes) return 0;
  sink->body.append(data, static_cast<qsizetype>(n));
  return n;
}

// libcurl and the two dozen libraries behind it are loaded with the first
// request: most of the day no widget asks for anything.
#define ZANTOVEL_CURL_FUNCTIONS(X) \
  X(curl_global_init)              \
  X(curl_easy_init)                \
  X(curl_easy_cleanup)             \
  X(curl_easy_setopt)              \
  X(curl_easy_perform)             \
  X(curl_easy_getinfo)             \
  X(curl_slist_append)             \
  X(curl_slist_free_all)

ZANTOVEL_LAZY_API(Curl, curlLibrary, "libcurl.so.4", ZANTOVEL_CURL_FUNCTIONS)

const Curl* curl() {
  static const Curl* const api = [] {
    const Curl* c = curlLibrary();
    return c && c->curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK ? c : nullptr;
  }();
  return api;
}

// A POST's body and its media type.
struct Body {
  const QByteArray& type;
  const QByteArray& data;
};

// One transfer with the limits every request shares: a GET that follows
// redirects, or a POST of `body` that follows none.
std::optional<Http::Answer> perform(const QUrl& url, double seconds, qsizetype maxBytes,
                                    const std::optional<Body>& body) {
  if (!url.isValid() || seconds <= 0 || maxBytes < 0) return std::nullopt;
  const Curl* api = curl();
  if (!api) return std::nullopt;
  const auto curl_easy_setopt = api->curl_easy_setopt;  // called through libcurl's checking macro
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(api->curl_easy_init(), api->curl_easy_cleanup);
  if (!handle) return std::nullopt;
  CURL* h = handle.get();
  const QByteArray address = url.toEncoded();
  const long millis = std::max(1L, std::lround(seconds * 1000));
  Sink sink;
  sink.maxBytes = maxBytes;

  curl_easy_setopt(h, CURLOPT_URL, address.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, body ? 0L : 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, millis);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, millis);
  // Signals cannot interrupt a worker thread; the resolver keeps to the limit by itself.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, Http::kUserAgent);
  curl_easy_setopt(h, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
  curl_easy_setopt(h, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, api->curl_slist_free_all);
  if (body) {
    const QByteArray contentType = "Content-Type: " + body->type;
    headers.reset(api->curl_slist_append(nullptr, contentType.constData()));
    // Small bodies go at once, without waiting for a "100 Continue".
    if (!headers || !api->curl_slist_append(headers.get(), "Expect:")) return std::nullopt;
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->data.size()));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body->data.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  }

  if (api->curl_easy_perform(h) != CURLE_OK) return std::nullopt;
  Http::Answer answer;
  const auto curl_easy_getinfo = api->curl_easy_getinfo;  // called through libcurl's checking macro
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(sink.body);
  return answer;
}

}  // namespace

std::optional<Http::Answer> Http::get(const QUrl& url, double seconds, qsizetype maxBytes) {
  return perform(url, seconds, maxBytes, std::nullopt);
}

std::optional<Http::Answer> Http::post(const QUrl& url, const QByteArray& type, const QByteArray& body,
                                       double seconds, qsizetype maxBytes) {
  return perform(url, seconds, maxBytes, Body{type, body});
}
