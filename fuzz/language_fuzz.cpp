// "language.txt" as every text lookup reads it.
#include "fuzz/fuzz_support.h"
#include "language/tongue.h"

#include <algorithm>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzSupport::begin(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The file has to be in place before the first lookup, so that the calls below meet this input.
  FuzzSupport::putMain(QStringLiteral("language.txt"), FuzzSupport::bytes(data, size));
  const QString code = Tongue::code();
  const auto& choices = Tongue::choices();
  // Whatever the bytes were, the code in use must be the id of one of the offered choices.
  if (std::none_of(choices.begin(), choices.end(), [&](const Tongue::Choice& c) { return c.id == code; }))
    FuzzSupport::broken("a choice outside the menu");
  (void)Tongue::resolved();
  (void)Tongue::t(QStringLiteral("Sprache"));
  (void)Tongue::t(QStringLiteral("%@ verbunden"), QStringLiteral("%@"));
  return 0;
}
