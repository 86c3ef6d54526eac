/*
 * Cuts a message into chunks and joins them again. Each chunk starts with five bytes: the id, then
 * its index and the chunk count, low byte first. push() files parts by id until the count is
 * reached.
 */
#include "tests/fakes/phone_chunks.h"

#include <algorithm>

namespace {

void putShort(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xff));
  out.append(static_cast<char>((value >> 8) & 0xff));
}

int shortAt(const QByteArray& in, int at) {
  // Without the unsigned casts, bytes from 0x80 up would turn negative where char is signed; 0x90
  // 0x01 gives 400.
  return static_cast<unsigned char>(in[at]) | (static_cast<unsigned char>(in[at + 1]) << 8);
}

}  // namespace

std::vector<QByteArray> PhoneChunks::split(const QByteArray& message, std::uint8_t id, int payload) {
  // Rounds up: 250 bytes at a payload of 100 make 3 chunks. An empty message still makes one, with
  // just the header.
  const int count = std::max<int>(1, static_cast<int>((message.size() + payload - 1) / payload));
  std::vector<QByteArray> chunks;
  for (int index = 0; index < count; ++index) {
    QByteArray chunk(1, static_cast<char>(id));
    putShort(chunk, index);
    putShort(chunk, count);
    chunk.append(message.mid(static_cast<qsizetype>(index) * payload, payload));
    chunks.push_back(chunk);
  }
  return chunks;
}

std::optional<QByteArray> PhoneChunks::push(Inbox& inbox, const QByteArray& chunk) {
  if (chunk.size() < 5) return std::nullopt;
  const auto id = static_cast<std::uint8_t>(chunk[0]);
  const int index = shortAt(chunk, 1);
  const int count = shortAt(chunk, 3);
  if (count == 0 || index >= count) return std::nullopt;
  auto& parts = inbox.parts[id];
  // A repeated index overwrites its part, so duplicates do not count twice, and chunks may come in
  // any order.
  parts[index] = chunk.mid(5);
  if (static_cast<int>(parts.size()) < count) return std::nullopt;
  QByteArray whole;
  for (int i = 0; i < count; ++i) whole.append(parts[i]);
  inbox.parts.erase(id);
  return whole;
}
