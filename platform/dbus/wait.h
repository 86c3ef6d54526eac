#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

#include <optional>

namespace DbusWait {

// Sends the call and serves the caller's event loop (user input waits) until
// the answer comes or `timeoutMs` pass, so that the caller can meanwhile answer
// calls itself; none on an error or a time-out.
std::optional<QDBusMessage> answer(const QDBusConnection& bus, const QDBusMessage& call, int timeoutMs);

}  // namespace DbusWait
