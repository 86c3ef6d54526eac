// "tokens.json" as the pairing store reads it at start-up.
#include "fuzz/fuzz_support.h"
#include "link/pair_store.h"

// Feeds each fuzz input to a fresh pairing store and checks that an empty token stays unknown.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzSupport::begin(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Placed before the constructor below, so the store finds this input.
  FuzzSupport::putBluetooth(QStringLiteral("tokens.json"), FuzzSupport::bytes(data, size));
  PairStore store;
  if (store.contains(QString())) FuzzSupport::broken("an empty token is known");
  (void)store.contains(QStringLiteral("5B0C5A2E-8A51-4F0B-9D6E-2C1F7A3B9E40"));
  return 0;
}
