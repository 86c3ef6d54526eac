// "programs.json" as the button model reads it, then the messages built
// from what it read.
#include "fuzz/fuzz_support.h"
#include "programs/program_map.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzSupport::begin(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzSupport::putMain(QStringLiteral("programs.json"), FuzzSupport::bytes(data, size));
  ProgramMap::Actions actions;
  actions.runMacro = [](const DeskMacro&) { return false; };
  actions.playChord = [](const QString&, const QString&) { return false; };
  actions.openProgram = [](const QString&) { return false; };
  actions.macroPicture = [](const DeskMacro&) { return std::optional<QString>(); };
  actions.symbolPicture = [](const QString&) { return std::optional<QString>(); };
  actions.programPicture = [](const QString&) { return std::optional<QString>(); };
  // Parity lets the input reach both answers: a symbol of two characters exists, one of three does
  // not.
  actions.symbolExists = [](const QString& symbol) { return symbol.size() % 2 == 0; };
  // Built only after the file is written, so that it reads this input.
  ProgramMap map(QString(), actions);
  (void)map.phoneTitle();
  (void)map.selection();
  (void)map.grid();
  (void)map.shortcutDecks();
  (void)map.orderMessage(QString());
  // The call in the condition does the work; the loop ends after four messages or at the first
  // empty answer.
  for (int i = 0; i < 4 && map.nextIconMessage(QString()); ++i) {
  }
  return 0;
}
