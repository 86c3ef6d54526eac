#include "status/machine.h"
#include "status/now_playing.h"
#include "status/stats_message.h"

#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <ctime>

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One push tick's sampling on this computer, without the ping (its program is
// absent here) and without the volume; reports the share of one core it would
// take at the two-second period and the size of the "stats" message it gives.
void machineSamplingPass(benchmark::State& state) {
  Machine::Places places;
  places.ping = QStringLiteral("/nonexistent/ping");
  places.nvidiaSmi = {};
  Machine machine(places);
  machine.sample();
  machine.sensors();
  machine.processes();
  qsizetype bytes = 0;
  const double start = threadSeconds();
  for (auto _ : state) {
    const Machine::Load load = machine.sample();
    const Machine::Readings readings = machine.sensors();
    const QJsonObject stats = StatsMessage::build(load, {50, false}, readings, machine.processes());
    bytes = QJsonDocument(stats).toJson(QJsonDocument::Compact).size();
    benchmark::DoNotOptimize(bytes);
  }
  const double perPass = (threadSeconds() - start) / double(state.iterations());
  state.counters["core_percent_at_2s"] = perPass / 2.0 * 100.0;
  state.counters["stats_bytes"] = double(bytes);
}
BENCHMARK(machineSamplingPass)->Unit(benchmark::kMillisecond);

// The output volume as the tick reads it, from the session's sound server.
void machineSound(benchmark::State& state) {
  Machine::sound();
  const double start = threadSeconds();
  for (auto _ : state) benchmark::DoNotOptimize(Machine::sound());
  state.counters["thread_ms"] = (threadSeconds() - start) / double(state.iterations()) * 1000.0;
}
BENCHMARK(machineSound)->Unit(benchmark::kMillisecond);

// One whole push tick's readings with the real samplers: the "stats" message
// (volume included) and the "media" message, without the ping and the
// graphics tool. Reports this thread's processor time per tick.
void machinePushTick(benchmark::State& state) {
  Machine::Places places;
  places.ping = QStringLiteral("/nonexistent/ping");
  places.nvidiaSmi = {};
  Machine machine(places);
  StatsMessage::take(machine);
  NowPlaying::message();
  const double start = threadSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(StatsMessage::take(machine));
    benchmark::DoNotOptimize(NowPlaying::message());
  }
  const double perTick = (threadSeconds() - start) / double(state.iterations());
  state.counters["thread_ms"] = perTick * 1000.0;
  state.counters["core_percent_at_2s"] = perTick / 2.0 * 100.0;
}
BENCHMARK(machinePushTick)->Unit(benchmark::kMillisecond);

}  // namespace
