#pragma once

#include <QByteArray>
#include <QUrl>

#include <optional>

// The GET of the board's web sources: at most 8 seconds and 8 MiB.
namespace BoardFetch {

// The body whatever the status: an error page's body is rejected by the
// caller's parsing. Nothing when the exchange failed or ran past a limit.
std::optional<QByteArray> get(const QUrl& url);

}  // namespace BoardFetch
