#include "typing/text_pieces.h"

#include <benchmark/benchmark.h>

namespace {

// About 10 KB of prose with key tokens, doubled braces and unclosed ones.
QString sampleText() {
  const QString line = QStringLiteral("Grüße aus der Küche {ENTER}Preis {12} und {{Name}} mit {ctrl+c} dann { TAB } ");
  QString text;
  while (text.size() < 10000) text += line;
  return text + QStringLiteral("{ offen");
}

void splitTenKilobytes(benchmark::State& state) {
  const QString text = sampleText();
  for (auto _ : state) benchmark::DoNotOptimize(TextPieces::split(text));
  state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(splitTenKilobytes);

}  // namespace
