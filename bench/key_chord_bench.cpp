/*
 * Times KeyChord::parse on four fixed texts, from a lone key to one with four modifiers and one
 * with capitals.
 */
#include "typing/key_chord.h"

#include <benchmark/benchmark.h>

namespace {

void parseChords(benchmark::State& state) {
  const QString texts[] = {QStringLiteral("command+shift+k"), QStringLiteral("f5"),
                           QStringLiteral("command+option+control+shift+forwarddelete"),
                           QStringLiteral("Command+K")};
  for (auto _ : state)
    for (const QString& text : texts) benchmark::DoNotOptimize(KeyChord::parse(text));
  // Each iteration parses all four texts, so the rate counts single chords.
  state.SetItemsProcessed(state.iterations() * std::size(texts));
}
BENCHMARK(parseChords);

}  // namespace
