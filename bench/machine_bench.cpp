#include "machine/machine.h"
#include "machine/now_playing.h"
#include "machine/stats_message.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <benchmark/benchmark.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <optional>
#include <thread>

#include <sys/resource.h>

namespace {

double threadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// This process's processor time, every thread's, and that of the programs
// it started and waited for.
double processSeconds() {
  double total = 0;
  for (const int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
    rusage u{};
    getrusage(who, &u);
    total += seconds(u.ru_utime) + seconds(u.ru_stime);
  }
  return total;
}

// The test desktop's sound server's processor time over all its threads;
// absent outside the test desktop.
std::optional<double> soundServerSeconds() {
  const QByteArray pid = qgetenv("ZANTOVEL_TEST_PULSE_PID");
  if (pid.isEmpty()) return std::nullopt;
  const QDir tasks(QStringLiteral("/proc/%1/task").arg(QString::fromLatin1(pid)));
  if (!tasks.exists()) return std::nullopt;
  double total = 0;
  for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
    if (schedstat.open(QIODevice::ReadOnly)) total += schedstat.readAll().split(' ').value(0).toDouble() / 1e9;
  }
  return total;
}

// The samplers on this computer without the ping (no ping socket, its program
// absent) and nvidia-smi, after one pass, so the next pass has differences to
// take.
std::unique_ptr<Machine> warmedMachine() {
  Machine::Places places;
  places.echo = nullptr;
  places.ping = QStringLiteral("/nonexistent/ping");
  places.nvidiaSmi = {};
  auto machine = std::make_unique<Machine>(places);
  machine->sample();
  machine->sensors();
  machine->processes();
  return machine;
}

// One push tick's sampling on this computer, without the ping (its program is
// absent here) and without the volume; reports the share of one core it would
// take at the two-second period and the size of the "stats" message it gives.
void machineSamplingPass(benchmark::State& state) {
  const std::unique_ptr<Machine> warmed = warmedMachine();
  Machine& machine = *warmed;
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

// The same pass as the running program makes it: once after two seconds
// asleep, when the caches hold the program's data no more. The hot loop above
// hides most of that cost. Reports the pass's own processor time.
void machineSamplingPassCold(benchmark::State& state) {
  const std::unique_ptr<Machine> warmed = warmedMachine();
  Machine& machine = *warmed;
  double spent = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    state.ResumeTiming();
    const double start = threadSeconds();
    const Machine::Load load = machine.sample();
    const Machine::Readings readings = machine.sensors();
    const QJsonObject stats = StatsMessage::build(load, {50, false}, readings, machine.processes());
    benchmark::DoNotOptimize(stats);
    spent += threadSeconds() - start;
  }
  const double perPass = spent / double(state.iterations());
  state.counters["thread_ms"] = perPass * 1000.0;
  state.counters["core_percent_at_2s"] = perPass / 2.0 * 100.0;
}
BENCHMARK(machineSamplingPassCold)->Unit(benchmark::kMillisecond)->Iterations(5);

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
// graphics tool. Reports this thread's processor time per tick, the whole
// process's with the programs it started, and the sound server's.
void machinePushTick(benchmark::State& state) {
  Machine::Places places;
  places.echo = nullptr;
  places.ping = QStringLiteral("/nonexistent/ping");
  places.nvidiaSmi = {};
  Machine machine(places);
  StatsMessage::take(machine);
  NowPlaying::message();
  const double start = threadSeconds();
  const double processStart = processSeconds();
  const std::optional<double> serverStart = soundServerSeconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(StatsMessage::take(machine));
    benchmark::DoNotOptimize(NowPlaying::message());
  }
  const double ticks = double(state.iterations());
  const double perTick = (threadSeconds() - start) / ticks;
  const double processPerTick = (processSeconds() - processStart) / ticks;
  state.counters["thread_ms"] = perTick * 1000.0;
  state.counters["process_ms"] = processPerTick * 1000.0;
  double total = processPerTick;
  if (const auto serverEnd = soundServerSeconds(); serverStart && serverEnd) {
    const double serverPerTick = (*serverEnd - *serverStart) / ticks;
    state.counters["sound_server_ms"] = serverPerTick * 1000.0;
    total += serverPerTick;
  }
  state.counters["core_percent_at_2s"] = total / 2.0 * 100.0;
}
BENCHMARK(machinePushTick)->Unit(benchmark::kMillisecond);

// The tick's ping at the loopback, each pass eight seconds after the last
// attempt: through the ping socket (0) or, as where the system refuses it,
// by starting the ping program (1). Nothing else is read (no /proc, no /sys).
// Reports the processor time of the whole process with the program it
// started, per attempt and as a share of one core at one attempt every eight
// seconds, and the reply time found. Run where ping sockets are open (a
// network namespace of its own, tests/support/own_network.sh) for both.
void machinePing(benchmark::State& state) {
  const bool socket = state.range(0) == 0;
  if (socket && PingSocket::echo(QStringLiteral("127.0.0.1"), 1.0).refused) {
    state.SkipWithError("ping sockets are refused here (net.ipv4.ping_group_range)");
    return;
  }
  double clock = 0;
  Machine::Places places;
  places.proc = places.sys = places.home = QStringLiteral("/nonexistent");
  places.nvidiaSmi = {};
  if (!socket) places.echo = nullptr;
  places.pingTarget = QStringLiteral("127.0.0.1");
  places.clock = [&clock] { return clock += 8.5; };
  Machine machine(places);
  double ms = -1;
  const double start = processSeconds();
  for (auto _ : state) ms = machine.sensors().netMs;
  const double perAttempt = (processSeconds() - start) / double(state.iterations());
  if (ms < 0) state.SkipWithError("the loopback did not answer");
  state.counters["process_ms"] = perAttempt * 1000.0;
  state.counters["core_percent_at_8s"] = perAttempt / 8.0 * 100.0;
  state.counters["reply_ms"] = ms;
}
BENCHMARK(machinePing)->ArgName("program")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
