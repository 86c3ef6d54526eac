/*
 * Cuts a message into chunks that each carry a five-byte header (id, then index and count as
 * 16-bit little-endian numbers) and joins them again. push() collects parts per id in the caller's
 * table and returns the message with the chunk that completes it; until then, and for a malformed
 * chunk, it returns nothing.
 */
#include "link/frame.h"

#include <algorithm>

namespace {

void appendLittleEndian16(QByteArray& out, int value) {
  out.append(static_cast<char>(value & 0xff));
  out.append(static_cast<char>((value >> 8) & 0xff));
}

int readLittleEndian16(const QByteArray& in, int at) {
  // The casts matter where char is signed: a byte of 0x80 would otherwise widen to -128 and spoil
  // the sum.
  return static_cast<std::uint8_t>(in[at]) | (static_cast<std::uint8_t>(in[at + 1]) << 8);
}

}  // namespace

std::vector<QByteArray> Frame::split(const QByteArray& message, int size, std::uint8_t id) {
  const qsizetype s = size < 1 ? 1 : size;
  const qsizetype n = message.size();
  // Rounds up: 5 bytes at size 2 give (5 + 1) / 2 = 3 chunks. An empty message still makes one,
  // header only, so an empty result can only mean too many chunks.
  const qsizetype count = n == 0 ? 1 : (n + s - 1) / s;
  if (count > kMaxChunks) return {};

  std::vector<QByteArray> chunks;
  chunks.reserve(static_cast<size_t>(count));
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype from = i * s;
    const qsizetype length = std::min(s, n - from);
    QByteArray chunk;
    chunk.reserve(kHeaderSize + std::max<qsizetype>(length, 0));
    chunk.append(static_cast<char>(id));
    appendLittleEndian16(chunk, static_cast<int>(i));
    appendLittleEndian16(chunk, static_cast<int>(count));
    if (length > 0) chunk.append(message.constData() + from, length);
    chunks.push_back(std::move(chunk));
  }
  return chunks;
}

std::optional<QByteArray> Frame::push(const QByteArray& chunk, Table& table) {
  if (chunk.size() < kHeaderSize) return std::nullopt;
  const auto id = static_cast<std::uint8_t>(chunk[0]);
  const int index = readLittleEndian16(chunk, 1);
  const int count = readLittleEndian16(chunk, 3);
  if (count == 0 || index >= count) return std::nullopt;

  Box& box = table[id];
  // A different count means a new message under a reused id: the parts of the
  // old, unfinished one must not complete it.
  if (box.count != count) box = Box{count, {}};
  // A repeated chunk overwrites its own index, so it cannot complete the message early.
  box.parts[index] = chunk.mid(kHeaderSize);
  if (static_cast<int>(box.parts.size()) < count) return std::nullopt;

  // Every stored index is below count and there are count of them: all present.
  QByteArray message;
  for (const auto& [_, part] : box.parts) message.append(part);
  table.erase(id);
  return message;
}

std::optional<QString> Frame::selfTest(const Splitter& splitter, const Pusher& pusher) {
  const QByteArray sample("AB");
  // Expected bytes in hex: 07 00 00 02 00 41 and 07 01 00 02 00 42. The first alone must not yield
  // a message.
  const std::vector<QByteArray> chunks = splitter(sample, 1, 7);
  if (chunks.size() != 2) return QStringLiteral("Rahmenzahl falsch");
  Table table;
  if (pusher(chunks[0], table)) return QStringLiteral("Rahmen zu früh fertig");
  const std::optional<QByteArray> joined = pusher(chunks[1], table);
  if (!joined || *joined != sample) return QStringLiteral("Rahmen falsch zusammengesetzt");
  return std::nullopt;
}

std::optional<QString> Frame::selfTest() { return selfTest(&Frame::split, &Frame::push); }
