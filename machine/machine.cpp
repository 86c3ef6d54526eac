/*
 * Takes the readings for a push tick. sample() returns rounded percentages, sensors() unrounded
 * temperatures, memory, graphics and network figures. sample() leaves its memory reading in
 * memory_ and the next sensors() uses it up, so both describe the same moment; without one,
 * sensors() reads for itself. Processor load is the difference between two calls' counters, which
 * is why previous_ outlives the call.
 */
#include "machine/machine.h"

#include <QDir>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

// 3 of 12 gives 25. A whole of 0, as when no tick has passed, gives 0 instead of a division by
// zero.
double percent(double part, double whole) {
  return whole > 0 ? std::clamp(part / whole * 100.0, 0.0, 100.0) : 0.0;
}

}  // namespace

Machine::Machine() : Machine(Places{}) {}

// host_ and sensors_ are built from places_, so places_ must stay declared before them in the
// class. The empty fields are filled in afterwards.
Machine::Machine(Places places)
    : places_(std::move(places)), host_(places_.proc, places_.sys), sensors_(places_.sys) {
  if (places_.home.isEmpty()) places_.home = QDir::homePath();
  if (places_.self == 0) places_.self = HostStats::ownPid();
  if (!places_.clock)
    places_.clock = [] {
      return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    };
}

double Machine::now() const { return places_.clock(); }

// 12.25 becomes 122.5, then 123, then 12.3.
double Machine::round1(double value) { return std::round(value * 10.0) / 10.0; }

Machine::Load Machine::sample() {
  Load load;
  if (const auto current = host_.ticks()) {
    if (hasPrevious_) {
      // Unsigned 32-bit differences: a counter that wrapped still gives its increase.
      const std::uint32_t user = current->user - previous_.user;
      const std::uint32_t system = current->system - previous_.system;
      const std::uint32_t idle = current->idle - previous_.idle;
      const std::uint32_t nice = current->nice - previous_.nice;
      // Added as doubles, so the sum cannot wrap as 32-bit counters would. With user 30, system
      // 10, idle 160 and nice 0 the total is 200 and the load (200 - 160) / 200, or 20 percent.
      const double total = double(user) + double(system) + double(idle) + double(nice);
      load.cpu = percent(total - double(idle), total);
    }
    // Kept on the first call too, which reports 0 but gives the second its starting point.
    previous_ = *current;
    hasPrevious_ = true;
  }
  // The tick's one reading of /proc/meminfo; sensors() takes it up.
  const HostStats::Memory memory = host_.memory();
  memory_ = memory;
  if (memory.total && memory.available)
    load.mem = percent(double(*memory.total) - double(*memory.available), double(*memory.total));
  if (const auto volume = HostStats::volume(places_.home))
    load.disk = percent(double(volume->total) - double(volume->free), double(volume->total));
  load.cpu = round1(load.cpu);
  load.mem = round1(load.mem);
  load.disk = round1(load.disk);
  return load;
}

Machine::Readings Machine::sensors() {
  Readings r;
  const HostStats::Memory memory = memory_ ? *memory_ : host_.memory();
  // Used once only: another sensors() without a sample() between them reads memory again instead
  // of repeating an old figure.
  memory_.reset();
  r.memT = memory.total ? double(*memory.total) : 0.0;
  if (memory.available && r.memT > 0)
    r.memU = std::clamp(r.memT - double(*memory.available), 0.0, r.memT);
  std::tie(r.gpu, r.gpuC) = gpuNow();
  const Network net = network();
  r.netDn = net.down;
  r.netUp = net.up;
  r.netMs = net.ms;
  // Returns at once when gpuNow() has just refreshed the same cache.
  refreshHeat();
  r.cpuC = cpuTemp_;
  return r;
}
