// A text from a phone cut into plain text and key tokens.
#include "fuzz/fuzz_support.h"
#include "typing/text_pieces.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzSupport::begin(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = FuzzSupport::text(data, size);
  qsizetype plain = 0;
  for (const TextPiece& piece : TextPieces::split(text)) {
    if (piece.kind == TextPiece::Kind::text) plain += piece.value.size();
  }
  if (plain > text.size()) FuzzSupport::broken("more text than was given");
  (void)TextPieces::isKey(text);
  return 0;
}
