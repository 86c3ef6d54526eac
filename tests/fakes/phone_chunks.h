#pragma once

#include <QByteArray>

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

// How a phone app cuts its messages into writes and joins the notifications
// it receives: a 5-byte header (message id, index and count as little-endian
// 16-bit numbers) before each slice. Written apart from the program's own
// code, so that the two are checked against each other.
namespace PhoneChunks {

std::vector<QByteArray> split(const QByteArray& message, std::uint8_t id, int payload);

// Partly received messages by id.
struct Inbox {
  std::map<std::uint8_t, std::map<int, QByteArray>> parts;
};

// The whole message once its last missing chunk arrives.
std::optional<QByteArray> push(Inbox& inbox, const QByteArray& chunk);

}  // namespace PhoneChunks
