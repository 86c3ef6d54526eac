#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

// Counters of the running system, read from the kernel's /proc and /sys trees.
// Both roots are parameters so that tests read fixture trees instead.
class HostStats final {
 public:
  // Cumulative processor ticks of all processors together; idle includes the
  // time spent waiting for input and output. The kernel counts in 64 bits;
  // these are the low 32 bits, so differences wrap like the counters.
  struct Ticks {
    std::uint32_t user = 0;
    std::uint32_t system = 0;
    std::uint32_t idle = 0;
    std::uint32_t nice = 0;
  };
  // Bytes.
  struct Memory {
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> available;
  };
  struct Volume {
    std::uint64_t total = 0;  // bytes
    std::uint64_t free = 0;   // bytes an ordinary user may still fill
  };
  // Byte totals of the interfaces that are up and not the loopback.
  struct Traffic {
    std::uint64_t received = 0;
    std::uint64_t sent = 0;
  };
  // One process as its stat line gives it; the name points into the line
  // and lasts only for the call that hands it out.
  struct Task {
    std::int64_t pid = 0;
    std::uint64_t started = 0;  // ticks after boot; tells a reused pid apart
    std::uint64_t ticks = 0;    // processor time in user and system mode
    std::uint64_t resident = 0; // bytes
    std::string_view name;      // the command name, as the kernel keeps it (UTF-8 or not)
  };

  explicit HostStats(QString procRoot = QStringLiteral("/proc"), QString sysRoot = QStringLiteral("/sys"));
  ~HostStats();
  HostStats(const HostStats&) = delete;
  HostStats& operator=(const HostStats&) = delete;

  std::optional<Ticks> ticks() const;
  Memory memory() const;
  std::optional<Traffic> traffic() const;
  // Every process, by ascending pid. Runs every tick over hundreds of
  // processes: each stat file is read once into one buffer and parsed in
  // place.
  void eachTask(const std::function<void(const Task&)>& take);

  static std::optional<Volume> volume(const QString& path);
  static double ticksPerSecond();
  static std::int64_t ownPid();

 private:
  QString proc_;
  QString sys_;
  // The open stat files of the last listing, by ascending pid; well below
  // the usual limit of 1024 open files, whatever the number of processes.
  struct Kept {
    std::int64_t pid = 0;
    int fd = -1;
  };
  static constexpr std::size_t kMaxKept = 400;
  std::vector<Kept> kept_;
};
