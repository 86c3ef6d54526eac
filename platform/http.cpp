/*
 * Makes HTTP GET and POST requests through a libcurl that is opened at run time. Both calls end in
 * one shared routine, which takes a fresh easy handle, sets the limits, lets the caller add its
 * own options and gathers the answer in memory up to a byte cap. The table of libcurl functions is
 * all that is kept between requests. A refused argument, an unusable library, a failed transfer or
 * an oversized body comes back as an empty optional, while an HTTP error status such as 404 still
 * counts as an answer.
 */
#include "platform/http.h"

#include "platform/lazy_library.h"

#include <curl/curl.h>

#include <cmath>
#include <functional>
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
struct Curl {
  decltype(&curl_global_init) globalInit = nullptr;
  decltype(&curl_easy_init) init = nullptr;
  decltype(&curl_easy_cleanup) cleanup = nullptr;
  decltype(&curl_easy_setopt) setopt = nullptr;
  decltype(&curl_easy_perform) perform = nullptr;
  decltype(&curl_easy_getinfo) getinfo = nullptr;
  decltype(&curl_slist_append) slistAppend = nullptr;
  decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// The table is built once, on the first call, and C++ makes other threads wait for it meanwhile. A
// failure is kept too, so a library that could not be bound is not tried again in this process.
const Curl* curl() {
  static const std::optional<Curl> api = []() -> std::optional<Curl> {
    const LazyLibrary library("libcurl.so.4");
    Curl c;
    if (!library.bind(c.globalInit, "curl_global_init") || !library.bind(c.init, "curl_easy_init") ||
        !library.bind(c.cleanup, "curl_easy_cleanup") || !library.bind(c.setopt, "curl_easy_setopt") ||
        !library.bind(c.perform, "curl_easy_perform") || !library.bind(c.getinfo, "curl_easy_getinfo") ||
        !library.bind(c.slistAppend, "curl_slist_append") || !library.bind(c.slistFreeAll, "curl_slist_free_all"))
      return std::nullopt;
    if (c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return std::nullopt;
    return c;
  }();
  return api ? &*api : nullptr;
}

}  // namespace

namespace {

// One transfer with the limits every request shares; `follow` allows redirects.
std::optional<Http::Answer> perform(const QUrl& url, double seconds, qsizetype maxBytes, bool follow,
                                    const std::function<void(CURL*)>& prepare) {
  if (!url.isValid() || seconds <= 0 || maxBytes < 0) return std::nullopt;
  const Curl* api = curl();
  if (!api) return std::nullopt;
  // Named like the libcurl function, so that the calls below, and the macro curl.h may define
  // under that name, go through the loaded pointer instead of a linked symbol.
  const auto curl_easy_setopt = api->setopt;
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> handle(api->init(), api->cleanup);
  if (!handle) return std::nullopt;
  CURL* h = handle.get();
  const QByteArray address = url.toEncoded();
  // libcurl takes 0 milliseconds as no limit, so a tiny wait is raised to 1: 0.0004 s rounds to 0
  // and becomes 1, while 2.5 s becomes 2500.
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
  // This works on the length the server announces, whereas collect counts the decoded bytes that
  // arrive. A cap of 0 means no limit to libcurl, so then collect alone holds it.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  prepare(h);

  if (api->perform(h) != CURLE_OK) return std::nullopt;
  Http::Answer answer;
  api->getinfo(h, CURLINFO_RESPONSE_CODE, &answer.status);
  answer.body = std::move(sink.body);
  return answer;
}

}  // namespace

std::optional<Http::Answer> Http::get(const QUrl& url, double seconds, qsizetype maxBytes) {
  return perform(url, seconds, maxBytes, true, [](CURL*) {});
}

std::optional<Http::Answer> Http::post(const QUrl& url, const QByteArray& type, const QByteArray& body,
                                       double seconds, qsizetype maxBytes) {
  const Curl* api = curl();
  if (!api) return std::nullopt;
  const auto curl_easy_setopt = api->setopt;
  // libcurl keeps a pointer to the header list, not a copy, so the list has to outlive the
  // transfer; perform destroys its handle before this owner frees the list.
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, api->slistFreeAll);
  const QByteArray contentType = "Content-Type: " + type;
  headers.reset(api->slistAppend(nullptr, contentType.constData()));
  // Small bodies go at once, without waiting for a "100 Continue".
  if (headers && !api->slistAppend(headers.get(), "Expect:")) return std::nullopt;
  if (!headers) return std::nullopt;
  return perform(url, seconds, maxBytes, false, [&](CURL* h) {
    // The size is set first because COPYPOSTFIELDS copies that many bytes on the spot; without it
    // the copy would end at the first zero byte.
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.constData());
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  });
}
