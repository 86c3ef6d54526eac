/*
 * Finds the processor's and the graphics card's temperature and the graphics load, going from one
 * source to the next until a usable value turns up. Temperatures come from the hardware monitors,
 * then from the thermal zones; gpuNow() asks the NVIDIA tool before either. The results stay in
 * members, with one time stamp for the sensors and another for the graphics readings, and -1 means
 * no reading.
 */
#include "platform/core/process.h"
#include "machine/machine.h"
#include "machine/machine_tables.h"

#include <QFileInfo>

#include <algorithm>

namespace {

// Both readings are cached this long, so every other push tick reuses them.
constexpr double kHeatCache = 4.0;
constexpr double kNvidiaLimit = 1.5;

// Sensors outside this window (both ends excluded) read nonsense.
bool plausible(double celsius) { return celsius > 15 && celsius < 115; }

// 40, 62.5 and 120 give 62.5, as 120 lies outside the window; an empty list gives -1.
double hottest(const std::vector<double>& readings) {
  double best = -1;
  for (double c : readings)
    if (plausible(c)) best = std::max(best, c);
  return best;
}

// Here order decides, not heat: 0, 48 and 70 give 48.
double firstPlausible(const std::vector<double>& readings) {
  for (double c : readings)
    if (plausible(c)) return c;
  return -1;
}

// Text that is no number gives none, so it cannot pass for a reading of 0.
std::optional<double> number(const QString& text) {
  bool ok = false;
  const double value = text.toDouble(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

}  // namespace

void Machine::refreshHeat() {
  const double t = now();
  // The stamp starts at minus infinity, so the first call gets past this whatever the clock shows.
  if (t - tempStamp_ < kHeatCache) return;
  // Set before reading, so a round that finds nothing also waits out the cache time.
  tempStamp_ = t;
  double cpu = hottest(sensors_.monitors(MachineTables::kProcessorMonitors));
  double gpu = hottest(sensors_.monitors(MachineTables::kGraphicsMonitors));
  // The zones are read only when no monitor gave a plausible value, separately for processor and
  // graphics.
  if (cpu < 0) cpu = firstPlausible(sensors_.zones(MachineTables::kProcessorZones));
  if (gpu < 0) gpu = firstPlausible(sensors_.zones(MachineTables::kGraphicsZones));
  cpuTemp_ = cpu >= 0 ? cpu : -1;
  gpuHeat_ = gpu >= 0 ? gpu : -1;
}

// (load, temperature) from the NVIDIA tool when it is installed and prints
// one card's two numbers.
std::optional<std::pair<double, double>> Machine::nvidia() {
  // The first path that is an executable file wins. The search runs again at each uncached
  // reading, so a tool installed later is found.
  const auto tool = std::find_if(places_.nvidiaSmi.begin(), places_.nvidiaSmi.end(), [](const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && info.isExecutable();
  });
  if (tool == places_.nvidiaSmi.end()) return std::nullopt;
  const QString out = Process::run(
      *tool,
      {QStringLiteral("--query-gpu=utilization.gpu,temperature.gpu"), QStringLiteral("--format=csv,noheader,nounits")},
      kNvidiaLimit);
  // "37, 54" gives load 37 and heat 54. Two cards print two lines, so the second piece becomes
  // "54", a line break and the next card's load; that is no number, and the result is none.
  const QStringList pieces = out.split(QLatin1Char(','), Qt::SkipEmptyParts);
  if (pieces.size() < 2) return std::nullopt;
  const auto load = number(pieces[0].trimmed());
  const auto heat = number(pieces[1].trimmed());
  if (!load || !heat) return std::nullopt;
  return std::pair(*load, *heat);
}

std::pair<double, double> Machine::gpuNow() {
  const double t = now();
  if (t - gpuStamp_ < kHeatCache) return {gpuUtil_, gpuHeat_};
  gpuStamp_ = t;
  if (const auto card = nvidia()) {
    gpuUtil_ = std::clamp(card->first, 0.0, 100.0);
    // An odd temperature is dropped alone; the load beside it is still used.
    gpuHeat_ = card->second > 0 && card->second < 120 ? card->second : -1;
    return {gpuUtil_, gpuHeat_};
  }
  // Takes the first figure that is not negative. If there is none, -1 passes through the min()
  // below unchanged, while 130 would become 100.
  double busy = -1;
  for (double b : sensors_.busy())
    if (b >= 0) {
      busy = b;
      break;
    }
  gpuUtil_ = std::min(100.0, busy);
  // Without the tool the temperature comes from the sensors, whose own cache may still hold.
  refreshHeat();
  return {gpuUtil_, gpuHeat_};
}
