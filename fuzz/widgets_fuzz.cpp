// "widgets.txt" as the widget book reads it, then the "widgets" message.
#include "fuzz/fuzz_support.h"
#include "widgets/widget_book.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzSupport::begin(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString path = FuzzSupport::putMain(QStringLiteral("widgets-fuzz.txt"), FuzzSupport::bytes(data, size));
  WidgetBook book(path);
  if (book.pageCount() < 1) FuzzSupport::broken("no page");
  (void)book.placesCopy();
  (void)book.message();
  return 0;
}
