#include "machine/machine.h"

#include <QJsonObject>

#include <algorithm>
#include <string_view>

namespace {

constexpr std::size_t kShown = 6;

double megabytes(std::uint64_t bytes) { return double(bytes) / (1024.0 * 1024.0); }

// Our own processes are never among the busiest shown.
bool ours(std::string_view name) {
  return name == "ps" || name.starts_with("Zantovel") || name.starts_with("zantovel");
}

}  // namespace

// The kernel keeps only lifetime processor times; the share is what each
// process used since the previous listing, so the first listing shows 0.
QJsonArray Machine::processes() {
  const double t = now();
  const double elapsed = t - listStamp_;
  const bool timed = listed_ && elapsed > 0;
  const double perSecond = HostStats::ticksPerSecond();

  // The table of the last listing is kept: a process seen before keeps its
  // name text, so a tick converts only the names of new processes.
  ++listing_;
  entries_.clear();
  host_.eachTask([&](const HostStats::Task& task) {
    Seen& seen = seen_[task.pid];
    const bool same = seen.listing != 0 && seen.started == task.started && seen.ticks <= task.ticks;
    // A pid that is new, or now names another process, started within the interval.
    const std::uint64_t base = same ? seen.ticks : 0;
    if (seen.listing == 0 || seen.started != task.started || seen.raw != task.name) {
      seen.raw.assign(task.name);
      seen.name = QString::fromUtf8(task.name.data(), qsizetype(task.name.size()));
    }
    seen.started = task.started;
    seen.ticks = task.ticks;
    seen.listing = listing_;
    if (task.pid == places_.self || ours(task.name)) return;
    const double cpu = timed ? double(task.ticks - base) / perSecond / elapsed * 100.0 : 0;
    entries_.push_back({cpu, megabytes(task.resident), task.pid, task.current});
  });
  std::erase_if(seen_, [&](const auto& item) { return item.second.listing != listing_; });
  listStamp_ = t;
  listed_ = true;

  const std::size_t shown = std::min(kShown, entries_.size());
  std::partial_sort(entries_.begin(), entries_.begin() + shown, entries_.end(),
                    [](const Listed& a, const Listed& b) { return a.cpu > b.cpu || (a.cpu == b.cpu && a.pid < b.pid); });
  QJsonArray out;
  for (std::size_t i = 0; i < shown; ++i) {
    // A process that has not run kept its last reading; only the shown
    // ones need their resident size as it is now.
    if (!entries_[i].memNow)
      if (const auto resident = host_.resident(entries_[i].pid)) entries_[i].mem = megabytes(*resident);
    out.append(QJsonObject{{QStringLiteral("n"), seen_.at(entries_[i].pid).name},
                           {QStringLiteral("c"), round1(entries_[i].cpu)},
                           {QStringLiteral("m"), round1(entries_[i].mem)}});
  }
  return out;
}
