#pragma once

#include <QByteArray>

#include <cstdint>

// Chunks made by hand, written apart from Frame so that the tests check it:
// the 5-byte header (message id, then index and count as little-endian 16-bit
// numbers) before the payload.
namespace HandChunks {

inline QByteArray header(std::uint8_t id, int index, int count) {
  const char bytes[] = {static_cast<char>(id), static_cast<char>(index & 0xff), static_cast<char>(index >> 8),
                        static_cast<char>(count & 0xff), static_cast<char>(count >> 8)};
  return QByteArray(bytes, 5);
}

inline QByteArray chunk(std::uint8_t id, int index, int count, const QByteArray& payload) {
  return header(id, index, count) + payload;
}

}  // namespace HandChunks
