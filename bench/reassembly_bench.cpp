#include "link/reassembly.h"
#include "platform/core/heap.h"

#include <benchmark/benchmark.h>

namespace {

// A phone that never completes a message writes `range(0)` bytes of chunks
// with `range(1)` payload bytes each, spread over every message id. The heap
// that stays taken must not grow with the flood: compare the two sizes.
void reassemblyFloodMemory(benchmark::State& state) {
  const qsizetype flood = state.range(0);
  const int payload = static_cast<int>(state.range(1));
  const qsizetype chunkSize = Frame::kHeaderSize + payload;
  std::size_t grown = 0;
  qsizetype held = 0;
  for (auto _ : state) {
    const std::size_t before = Heap::inUse();
    {
      Reassembly table;
      int index = 0;
      for (qsizetype written = 0; written < flood; written += chunkSize) {
        const std::uint8_t id = static_cast<std::uint8_t>(written / chunkSize % 256);
        if (id == 0) index = (index + 1) % 65535;
        QByteArray chunk(static_cast<qsizetype>(chunkSize), 'p');
        chunk[0] = static_cast<char>(id);
        chunk[1] = static_cast<char>(index & 0xff);
        chunk[2] = static_cast<char>(index >> 8);
        chunk[3] = chunk[4] = static_cast<char>(0xff);
        benchmark::DoNotOptimize(table.push(chunk));
      }
      grown = Heap::inUse() - before;
      held = table.bytes();
    }
  }
  state.counters["heap_bytes"] = static_cast<double>(grown);
  state.counters["counted_bytes"] = static_cast<double>(held);
  state.SetBytesProcessed(state.iterations() * flood);
}
BENCHMARK(reassemblyFloodMemory)
    ->ArgsProduct({{1 << 20, 4 << 20}, {0, 1}})
    ->ArgNames({"flood", "payload"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
