#include "status/machine.h"

#include <QJsonObject>

#include <algorithm>

namespace {

constexpr std::size_t kShown = 6;

struct Entry {
  double cpu = 0;
  double mem = 0;  // megabytes
  QString name;
};

// Our own processes are never among the busiest shown.
bool ours(const QString& name) {
  return name == QLatin1String("ps") || name.startsWith(QLatin1String("Zantovel")) ||
         name.startsWith(QLatin1String("zantovel"));
}

}  // namespace

// The kernel keeps only lifetime processor times; the share is what each
// process used since the previous listing, so the first listing shows 0.
QJsonArray Machine::processes() {
  const double t = now();
  const double elapsed = t - listStamp_;
  const bool timed = listed_ && elapsed > 0;
  const double perSecond = HostStats::ticksPerSecond();

  std::vector<Entry> entries;
  std::unordered_map<std::int64_t, Seen> seen;
  for (const HostStats::Task& task : host_.tasks()) {
    seen[task.pid] = {task.started, task.ticks};
    if (task.pid == places_.self || ours(task.name)) continue;
    double cpu = 0;
    if (timed) {
      const auto before = seen_.find(task.pid);
      // A pid that is new, or now names another process, started within the interval.
      const std::uint64_t base =
          before != seen_.end() && before->second.started == task.started && before->second.ticks <= task.ticks
              ? before->second.ticks
              : 0;
      cpu = double(task.ticks - base) / perSecond / elapsed * 100.0;
    }
    entries.push_back({cpu, double(task.resident) / (1024.0 * 1024.0), task.name});
  }
  seen_ = std::move(seen);
  listStamp_ = t;
  listed_ = true;

  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.cpu > b.cpu; });
  QJsonArray out;
  for (std::size_t i = 0; i < std::min(kShown, entries.size()); ++i)
    out.append(QJsonObject{{QStringLiteral("n"), entries[i].name},
                           {QStringLiteral("c"), round1(entries[i].cpu)},
                           {QStringLiteral("m"), round1(entries[i].mem)}});
  return out;
}
