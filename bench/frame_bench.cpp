#include "link/frame.h"

#include <benchmark/benchmark.h>

namespace {

// A 64 KiB message cut at the payload size of a typical phone and joined again.
void splitAndPushRoundTrip(benchmark::State& state) {
  QByteArray message(64 * 1024, '\0');
  for (int i = 0; i < message.size(); ++i) message[i] = static_cast<char>(i * 31);
  for (auto _ : state) {
    Frame::Table table;
    std::optional<QByteArray> joined;
    for (const QByteArray& chunk : Frame::split(message, 177, 42)) joined = Frame::push(chunk, table);
    benchmark::DoNotOptimize(joined);
  }
  state.SetBytesProcessed(state.iterations() * message.size());
}
BENCHMARK(splitAndPushRoundTrip);

}  // namespace
