// The chunk streams of several phones, interleaved, into the link's
// per-phone reassembly (one phone with a small bound, so that dropping is
// exercised) and into one shared table.
// Input: records of (phone byte, length byte, chunk bytes).
#include "fuzz/fuzz_support.h"
#include "link/reassembly.h"

#include <array>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzSupport::begin(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr qsizetype kSmall = 8 * Reassembly::kPartCost;
  std::array<Reassembly, 4> phones{Reassembly(), Reassembly(), Reassembly(), Reassembly(kSmall)};
  Frame::Table shared;
  std::size_t at = 0;
  while (at + 2 <= size) {
    const std::size_t phone = data[at] % phones.size();
    const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
    const QByteArray chunk = FuzzSupport::bytes(data + at + 2, length);
    at += 2 + length;

    Reassembly& table = phones[phone];
    const auto message = table.push(chunk);
    const qsizetype limit = phone == 3 ? kSmall : Reassembly::kLimit;
    if (table.bytes() > limit) FuzzSupport::broken("over the bound");
    if (table.bytes() < static_cast<qsizetype>(table.parts()) * Reassembly::kPartCost)
      FuzzSupport::broken("parts not counted");
    if ((table.bytes() == 0) != (table.boxes() == 0)) FuzzSupport::broken("bytes without boxes");
    if (message && message->size() > limit) FuzzSupport::broken("a message beyond the bound");
    (void)Frame::push(chunk, shared);
  }
  return 0;
}
