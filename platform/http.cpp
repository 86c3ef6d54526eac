#include "platform/http.h"

#include <curl/curl.h>

#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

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

void setUp() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

namespace {

// One transfer with the limits every request shares; `follow` allows redirects.
std::optional<Http::Answer> perform(const QUrl& url, double seconds, qsizetype maxBytes, bool follow,
                                    const std::function<void(CURL*)>& prepare) {
  if (!url.isValid() || seconds <= 0 || maxBytes < 0) return std::nullopt;
  setUp();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(curl_easy_init(), curl_easy_cleanup);
  if (!handle) return std::nullopt;
  CURL* h = handle.get();
  const QByteArray address = url.toEncoded();
  const long millis = std::max(1L, std::lround(seconds * 1000));
  Sink sink;
  sink.maxBytes = maxBytes;

  curl_easy_setopt(h, CURLOPT_URL, address.constData());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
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
  prepare(h);

  if (curl_easy_perform(h) != CURLE_OK) return std::nullopt;
  Http::Answer answer;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(sink.body);
  return answer;
}

}  // namespace

std::optional<Http::Answer> Http::get(const QUrl& url, double seconds, qsizetype maxBytes) {
  return perform(url, seconds, maxBytes, true, [](CURL*) {});
}

std::optional<Http::Answer> Http::post(const QUrl& url, const QByteArray& type, const QByteArray& body,
                                       double seconds, qsizetype maxBytes) {
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
  const QByteArray contentType = "Content-Type: " + type;
  headers.reset(curl_slist_append(nullptr, contentType.constData()));
  // Small bodies go at once, without waiting for a "100 Continue".
  if (headers && !curl_slist_append(headers.get(), "Expect:")) return std::nullopt;
  if (!headers) return std::nullopt;
  return perform(url, seconds, maxBytes, false, [&](CURL* h) {
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  });
}
