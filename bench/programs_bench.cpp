/*
 * Times ProgramCatalog::iconJPEG on desktop entries it has not been asked for before and on one
 * asked for again, then a symbol name search. The entries come from writeEntry and go with their
 * temporary directory.
 */
#include "bench/bench_application.h"
#include "programs/program_catalog.h"
#include "programs/symbol_catalog.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QString writeEntry(const QTemporaryDir& dir, int n) {
  const QString path = dir.filePath(QStringLiteral("terminal-%1.desktop").arg(n));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly)) {
    file.write("[Desktop Entry]\nType=Application\nName=Terminal\nIcon=utilities-terminal\nExec=true\n");
  }
  return path;
}

void programPictureFirstDraw(benchmark::State& state) {
  benchApplication();
  QTemporaryDir dir;
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // The path is new on each pass (terminal-0.desktop, then terminal-1.desktop), so no pass
    // repeats an earlier request; writing the file stays outside the timing.
    const QString path = writeEntry(dir, n++);
    state.ResumeTiming();
    benchmark::DoNotOptimize(ProgramCatalog::iconJPEG(path));
  }
}
BENCHMARK(programPictureFirstDraw)->Unit(benchmark::kMillisecond);

void programPictureCached(benchmark::State& state) {
  benchApplication();
  QTemporaryDir dir;
  const QString path = writeEntry(dir, 0);
  // Asked once before the loop, so the first draw is not timed.
  ProgramCatalog::iconJPEG(path);
  for (auto _ : state) benchmark::DoNotOptimize(ProgramCatalog::iconJPEG(path));
}
BENCHMARK(programPictureCached);

void symbolSearchThreeLetters(benchmark::State& state) {
  // Shown beside the time, so that runs over catalogs of different sizes can be told apart.
  state.counters["names"] = double(SymbolCatalog::names().size());
  for (auto _ : state) benchmark::DoNotOptimize(SymbolCatalog::matching(QStringLiteral("vol")));
}
BENCHMARK(symbolSearchThreeLetters);

}  // namespace
