#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
  // One process as its stat line gives it; the name lasts only for the call
  // that hands it out.
  struct Task {
    std::int64_t pid = 0;
    std::uint64_t started = 0;  // ticks after boot; tells a reused pid apart
    std::uint64_t ticks = 0;    // processor time in user and system mode
    std::uint64_t resident = 0; // bytes
    std::string_view name;      // the command name, as the kernel keeps it (UTF-8 or not)
    // False when the process has not run since an earlier listing, whose
    // reading this is: its resident size may have changed since (resident()).
    bool current = true;
  };

  explicit HostStats(QString procRoot = QStringLiteral("/proc"), QString sysRoot = QStringLiteral("/sys"));
  ~HostStats();
  HostStats(const HostStats&) = delete;
  HostStats& operator=(const HostStats&) = delete;

  std::optional<Ticks> ticks() const;
  Memory memory() const;
  std::optional<Traffic> traffic();
  // Every process, by ascending pid. Runs every tick over hundreds of
  // processes: each stat file is read once into one buffer and parsed in
  // place, and a single-threaded process that has not run since the last
  // listing is not read again.
  void eachTask(const std::function<void(const Task&)>& take);
  // The resident size of a process of the last listing, read now; none when
  // it has ended.
  std::optional<std::uint64_t> resident(std::int64_t pid);

  static std::optional<Volume> volume(const QString& path);
  static double ticksPerSecond();
  static std::int64_t ownPid();

 private:
  // A process of the last listing: its open files and its last reading.
  struct Kept {
    std::int64_t pid = 0;
    int stat = -1;
    int schedstat = -1;  // single-threaded processes only
    bool read = false;   // the fields below hold a reading
    std::uint64_t started = 0;
    std::uint64_t ticks = 0;
    std::uint64_t resident = 0;
    std::int64_t threads = 0;
    std::string name;
    // Run time and count of timeslices, read just before the stat line.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> ran;
  };
  // Interface files, kept open from tick to tick like the stat files: the
  // flags, and the byte counters while it is up and not the loopback.
  struct Interface {
    QString name;
    int flags = -1;
    int received = -1;
    int sent = -1;
  };

  // What reading a process found: it has ended, it was read afresh, or it
  // has not run since and keeps its reading.
  enum class Read { ended, fresh, kept };

  const std::vector<std::int64_t>& listing();
  std::optional<std::int64_t> lastPid();
  QByteArray path(std::int64_t pid, const char* leaf) const;
  Read readTask(Kept& task, bool keep, char* line, std::size_t size);
  static void release(Kept& task);
  static void release(Interface& net);
  bool readInterface(Interface& net, Traffic& sum) const;
  QByteArray netFile(const QString& name, const char* leaf) const;

  QString proc_;
  QString sys_;
  QByteArray root_;
  // Files kept open, at most these of the last listing and of the
  // interfaces: with loadavg well below the usual limit of 1024, whatever
  // the number of processes and interfaces. One beyond them is opened for
  // each reading.
  static constexpr std::size_t kMaxFiles = 600;
  static constexpr std::size_t kMaxNetFiles = 90;
  std::vector<Kept> kept_;  // by ascending pid
  // The last listing of /proc; listed again only when a process started
  // (the newest pid moved on) or one of its processes has gone.
  std::vector<std::int64_t> pids_;
  std::optional<std::int64_t> listedAt_;
  bool gone_ = true;
  int loadavg_ = -1;
  std::vector<Interface> interfaces_;  // by name
};
