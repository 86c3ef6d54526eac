/*
 * Fetches a URL through the shared HTTP client under one fixed time and size limit, and hands back
 * only the body.
 */
#include "widgets/board_fetch.h"

#include "platform/web/http.h"

namespace {

constexpr double kFetchSeconds = 8;
constexpr qsizetype kFetchBytes = 8 * 1024 * 1024;

}  // namespace

namespace BoardFetch {

std::optional<QByteArray> get(const QUrl& url) {
  std::optional<Http::Answer> answer = Http::get(url, kFetchSeconds, kFetchBytes);
  if (!answer) return std::nullopt;
  return std::move(answer->body);
}

}  // namespace BoardFetch
