#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

// Messages travel as chunks: a 5-byte header (message id; chunk index and
// chunk count, both 16-bit little-endian) followed by a slice of the message.
namespace Frame {

inline constexpr int kHeaderSize = 5;
inline constexpr int kMaxChunks = 65535;

// One partly received message.
struct Box {
  int count = 0;                    // announced by the chunks stored so far
  std::map<int, QByteArray> parts;  // chunk index → payload
};

// Partly received messages by message id, owned by the caller.
using Table = std::map<std::uint8_t, Box>;

// Empty when the message would need more than 65535 chunks; a size below 1
// counts as 1.
std::vector<QByteArray> split(const QByteArray& message, int size, std::uint8_t id);
// Stores one received chunk; returns the whole message once its last missing
// chunk arrives. Malformed chunks are dropped.
std::optional<QByteArray> push(const QByteArray& chunk, Table& table);

using Splitter = std::function<std::vector<QByteArray>(const QByteArray&, int, std::uint8_t)>;
using Pusher = std::function<std::optional<QByteArray>(const QByteArray&, Table&)>;
// Empty when a two-chunk round trip works, else a failure text. The second
// form checks another splitter and pusher.
std::optional<QString> selfTest();
std::optional<QString> selfTest(const Splitter& splitter, const Pusher& pusher);

}  // namespace Frame
