// A stored key chord as the shortcut pages read it; what parses must read
// back the same from its stored form.
#include "fuzz/fuzz_support.h"
#include "typing/key_chord.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzSupport::begin(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto chord = KeyChord::parse(FuzzSupport::text(data, size));
  if (!chord) return 0;
  (void)chord->display();
  if (KeyChord::parse(chord->storage()) != chord) FuzzSupport::broken("the stored form reads back otherwise");
  return 0;
}
