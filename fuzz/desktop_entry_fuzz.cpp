// A desktop entry as the program catalogue reads it, and its Exec line.
#include "fuzz/fuzz_support.h"
#include "platform/desktop/entry.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzSupport::begin(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const DesktopEntry entry = DesktopEntry::parse(FuzzSupport::bytes(data, size));
  (void)entry.localized(QStringLiteral("Name"), QStringLiteral("de_DE@euro"));
  (void)entry.flag(QStringLiteral("NoDisplay"));
  (void)DesktopEntry::splitExec(entry.value(QStringLiteral("Exec")));
  (void)DesktopEntry::splitExec(FuzzSupport::text(data, size));
  return 0;
}
