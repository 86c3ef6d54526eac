#include "widgets/widget_book.h"

#include "widgets/widget_catalog.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A board holding every kind, as a busy user might have it.
struct FullBoard {
  FullBoard() : book(dir.filePath("widgets.txt")) {
    for (const WidgetKind& kind : WidgetCatalog::all()) book.set(kind.id, true);
  }
  QTemporaryDir dir;
  WidgetBook book;
};

// What the push tick takes every two seconds.
void placesCopyOfAFullBoard(benchmark::State& state) {
  FullBoard board;
  for (auto _ : state) benchmark::DoNotOptimize(board.book.placesCopy());
}
BENCHMARK(placesCopyOfAFullBoard);

// One step of a drag: every accepted move rewrites the whole file.
void moveOnAFullBoard(benchmark::State& state) {
  FullBoard board;
  const WidgetPlace first = board.book.placesCopy().front();
  for (auto _ : state) benchmark::DoNotOptimize(board.book.move(first));
}
BENCHMARK(moveOnAFullBoard);

}  // namespace
