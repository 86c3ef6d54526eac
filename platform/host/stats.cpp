#include "platform/host/stats.h"

#include "platform/core/kernel_files.h"

#include <QByteArrayList>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

// The words of a line, split at runs of spaces.
QByteArrayList words(const QByteArray& line) {
  QByteArrayList out;
  for (const QByteArray& w : line.split(' '))
    if (!w.isEmpty()) out.push_back(w);
  return out;
}

std::optional<std::uint64_t> number(const QByteArray& text) {
  bool ok = false;
  const std::uint64_t value = text.trimmed().toULongLong(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

// "MemTotal:       16318088 kB" → bytes.
std::optional<std::uint64_t> memoryField(const QByteArray& meminfo, const QByteArray& key) {
  for (const QByteArray& line : meminfo.split('\n')) {
    if (!line.startsWith(key + ':')) continue;
    const QByteArrayList parts = words(line.mid(key.size() + 1).trimmed());
    if (parts.isEmpty()) return std::nullopt;
    const auto value = number(parts[0]);
    if (!value) return std::nullopt;
    const bool kilobytes = parts.size() > 1 && parts[1] == "kB";
    return kilobytes ? *value * 1024 : *value;
  }
  return std::nullopt;
}

// The fields of /proc/PID/stat that the listing uses.
struct Stat {
  std::uint64_t ticks = 0;
  std::int64_t threads = 0;
  std::uint64_t started = 0;
  std::uint64_t residentPages = 0;
  std::string_view name;
};

// The whole of [from, to) as one number; an empty range is none.
template <typename Number>
bool parse(const char* from, const char* to, Number& value, int base = 10) {
  const auto [stop, error] = std::from_chars(from, to, value, base);
  return error == std::errc() && stop == to;
}

// A kernel file's line without the newline and spaces it ends with.
std::string_view withoutEnd(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.remove_suffix(1);
  return text;
}

// One line of /proc/PID/stat: "pid (name) state ppid …"; the name may hold
// spaces and parentheses, so it ends at the last ")". Only the fields used
// are parsed, each with its own sign: the others (priority and nice among
// them) are negative for many processes.
std::optional<Stat> statLine(std::string_view stat) {
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  // Fields after the name, counted from the state (the third field).
  constexpr int kUser = 14, kSystem = 15, kThreads = 20, kStart = 22, kResident = 24;
  std::uint64_t user = 0, system = 0;
  std::int64_t resident = 0;
  Stat s;
  const char* at = stat.data() + close + 1;
  const char* const end = stat.data() + stat.size();
  for (int field = 3; field <= kResident; ++field) {
    while (at < end && *at == ' ') ++at;
    const char* word = at;
    while (at < end && *at != ' ' && *at != '\n') ++at;
    if (at == word) return std::nullopt;
    bool ok = true;
    switch (field) {
      case kUser: ok = parse(word, at, user); break;
      case kSystem: ok = parse(word, at, system); break;
      case kThreads: ok = parse(word, at, s.threads); break;
      case kStart: ok = parse(word, at, s.started); break;
      case kResident: ok = parse(word, at, resident); break;
      default: break;
    }
    if (!ok) return std::nullopt;
  }
  s.ticks = user + system;
  s.residentPages = resident > 0 ? static_cast<std::uint64_t>(resident) : 0;
  s.name = stat.substr(open + 1, close - open - 1);
  return s;
}

// "run-time-ns wait-time-ns timeslices" of /proc/PID/schedstat: the run
// time and the count of timeslices.
std::optional<std::pair<std::uint64_t, std::uint64_t>> schedLine(std::string_view line) {
  const std::size_t first = line.find(' ');
  const std::size_t second = line.find(' ', first == std::string_view::npos ? first : first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  std::size_t end = line.find('\n', second);
  if (end == std::string_view::npos) end = line.size();
  std::uint64_t run = 0, slices = 0;
  if (!parse(line.data(), line.data() + first, run) || !parse(line.data() + second + 1, line.data() + end, slices))
    return std::nullopt;
  return std::pair(run, slices);
}

// The whole of a small kernel file, read from its start: the kernel hands
// such a file out in one piece, so a short read is its end.
std::optional<std::string_view> readAgain(int fd, char* buffer, std::size_t size) {
  ssize_t n = 0;
  do n = pread(fd, buffer, size, 0);
  while (n < 0 && errno == EINTR);
  return n > 0 ? std::optional(std::string_view(buffer, static_cast<std::size_t>(n))) : std::nullopt;
}

int openFile(const QByteArray& path) { return open(path.constData(), O_RDONLY | O_CLOEXEC); }

void closeFile(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// One number of a file of /sys/class/net/NAME, read again from its start:
// the flags in hexadecimal ("0x1003"), the byte counters in decimal.
std::optional<std::uint64_t> counter(int fd, int base) {
  char text[64];
  const auto read = readAgain(fd, text, sizeof text);
  if (!read) return std::nullopt;
  std::string_view digits = withoutEnd(*read);
  if (base == 16 && digits.starts_with("0x")) digits.remove_prefix(2);
  std::uint64_t value = 0;
  if (!parse(digits.data(), digits.data() + digits.size(), value, base)) return std::nullopt;
  return value;
}

std::uint64_t pageSize() {
  static const std::uint64_t size = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

HostStats::HostStats(QString procRoot, QString sysRoot)
    : proc_(std::move(procRoot)), sys_(std::move(sysRoot)), root_(QFile::encodeName(proc_)) {}

std::optional<HostStats::Ticks> HostStats::ticks() const {
  // Only the first line, the sum over all processors, is read.
  const auto stat = KernelFiles::read(proc_ + QStringLiteral("/stat"), 4096);
  if (!stat) return std::nullopt;
  const QByteArray line = stat->left(stat->indexOf('\n'));
  const QByteArrayList fields = words(line);
  // cpu user nice system idle iowait …
  if (fields.size() < 6 || fields[0] != "cpu") return std::nullopt;
  std::uint64_t v[5];
  for (int i = 0; i < 5; ++i) {
    const auto n = number(fields[i + 1]);
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  Ticks t;
  t.user = static_cast<std::uint32_t>(v[0]);
  t.nice = static_cast<std::uint32_t>(v[1]);
  t.system = static_cast<std::uint32_t>(v[2]);
  t.idle = static_cast<std::uint32_t>(v[3] + v[4]);
  return t;
}

HostStats::Memory HostStats::memory() const {
  const auto meminfo = KernelFiles::read(proc_ + QStringLiteral("/meminfo"));
  if (!meminfo) return {};
  return {memoryField(*meminfo, "MemTotal"), memoryField(*meminfo, "MemAvailable")};
}

std::optional<HostStats::Traffic> HostStats::traffic() {
  const QStringList names = KernelFiles::names(sys_ + QStringLiteral("/class/net"));
  if (names.isEmpty()) {
    for (Interface& net : interfaces_) release(net);
    interfaces_.clear();
    return std::nullopt;
  }
  // The files stay open from tick to tick, as the stat files do, up to
  // kMaxNetFiles; a file of an interface that went away fails, and a name
  // listed again is opened anew.
  std::vector<Interface> kept;
  kept.reserve(static_cast<std::size_t>(names.size()));
  std::size_t files = 0;
  auto old = interfaces_.begin();
  Traffic sum;
  for (const QString& name : names) {
    for (; old != interfaces_.end() && old->name < name; ++old) release(*old);
    Interface net;
    net.name = name;
    if (old != interfaces_.end() && old->name == name) {
      net = std::move(*old);
      ++old;
    }
    const bool before = net.flags >= 0;
    bool read = readInterface(net, sum);
    if (!read && before) {
      // Files of an interface that went away: the name may be another's now.
      release(net);
      read = readInterface(net, sum);
    }
    const std::size_t open = std::size_t(net.flags >= 0) + std::size_t(net.received >= 0) + std::size_t(net.sent >= 0);
    if (read && files + open <= kMaxNetFiles) {
      files += open;
      kept.push_back(std::move(net));
    } else {
      release(net);
    }
  }
  for (; old != interfaces_.end(); ++old) release(*old);
  interfaces_ = std::move(kept);
  return sum;
}

// Reads an interface's flags and, only while it is up and not the loopback,
// its byte counters, which go into `sum`; the counters of the others stay
// closed, as they are never added. False when a file cannot be read.
bool HostStats::readInterface(Interface& net, Traffic& sum) const {
  constexpr std::uint64_t kUp = 0x1, kLoopback = 0x8;  // IFF_UP, IFF_LOOPBACK
  if (net.flags < 0) net.flags = openFile(netFile(net.name, "/flags"));
  const auto flags = counter(net.flags, 16);
  if (!flags) return false;
  if (!(*flags & kUp) || (*flags & kLoopback)) {
    closeFile(net.received);
    closeFile(net.sent);
    return true;
  }
  if (net.received < 0) net.received = openFile(netFile(net.name, "/statistics/rx_bytes"));
  if (net.sent < 0) net.sent = openFile(netFile(net.name, "/statistics/tx_bytes"));
  const auto received = counter(net.received, 10);
  const auto sent = counter(net.sent, 10);
  if (!received || !sent) return false;
  sum.received += *received;
  sum.sent += *sent;
  return true;
}

QByteArray HostStats::netFile(const QString& name, const char* leaf) const {
  return QFile::encodeName(sys_ + QStringLiteral("/class/net/") + name) + leaf;
}

void HostStats::release(Interface& net) {
  for (int* fd : {&net.flags, &net.received, &net.sent}) closeFile(*fd);
}

HostStats::~HostStats() {
  for (Kept& k : kept_) release(k);
  for (Interface& net : interfaces_) release(net);
  if (loadavg_ >= 0) close(loadavg_);
}

void HostStats::release(Kept& task) {
  for (int* fd : {&task.stat, &task.schedstat}) closeFile(*fd);
}

// The last field of /proc/loadavg, the pid most recently handed out.
std::optional<std::int64_t> HostStats::lastPid() {
  if (loadavg_ < 0) loadavg_ = openFile(root_ + "/loadavg");
  if (loadavg_ < 0) return std::nullopt;
  char text[128];
  const auto line = readAgain(loadavg_, text, sizeof text);
  if (!line) return std::nullopt;
  const std::string_view rest = withoutEnd(*line);
  const std::size_t space = rest.rfind(' ');
  if (space == std::string_view::npos) return std::nullopt;
  std::int64_t pid = 0;
  if (!parse(rest.data() + space + 1, rest.data() + rest.size(), pid)) return std::nullopt;
  return pid;
}

// Listing /proc is much of the scan's cost; while no pid was handed out and
// every process of the last listing is still there, it is the same listing.
const std::vector<std::int64_t>& HostStats::listing() {
  // Asked before listing: a process started meanwhile moves it on again.
  const std::optional<std::int64_t> last = lastPid();
  if (!last || gone_ || last != listedAt_) {
    pids_ = KernelFiles::numbers(proc_);
    listedAt_ = last;
    gone_ = false;
  }
  return pids_;
}

// A file of a process, named only when it is opened: most ticks open none.
QByteArray HostStats::path(std::int64_t pid, const char* leaf) const {
  return root_ + '/' + QByteArray::number(pid) + leaf;
}

// Reads one process: its schedstat first, where it has one, so that a
// process that has not run keeps its last reading; else its stat line.
HostStats::Read HostStats::readTask(Kept& task, bool keep, char* line, std::size_t size) {
  std::optional<std::pair<std::uint64_t, std::uint64_t>> ran;
  if (task.read && task.threads == 1 && keep) {
    if (task.schedstat < 0) task.schedstat = openFile(path(task.pid, "/schedstat"));
    if (task.schedstat >= 0) {
      const auto text = readAgain(task.schedstat, line, size);
      if (!text) return Read::ended;
      ran = schedLine(*text);
      // Threads share the process's times but not its schedstat: with one
      // thread, the same run time and timeslices mean it has not run.
      if (ran && task.ran == ran) return Read::kept;
    }
  }
  if (task.stat < 0) task.stat = openFile(path(task.pid, "/stat"));
  if (task.stat < 0) return Read::ended;
  const auto text = readAgain(task.stat, line, size);
  if (!text) return Read::ended;
  task.ran = ran;
  const auto s = statLine(*text);
  if (!s) {
    task.read = false;
    return Read::fresh;
  }
  task.read = true;
  task.started = s->started;
  task.ticks = s->ticks;
  task.resident = s->residentPages * pageSize();
  task.threads = s->threads;
  task.name.assign(s->name);
  if (task.threads != 1 && task.schedstat >= 0) {
    close(task.schedstat);
    task.schedstat = -1;
    task.ran.reset();
  }
  return Read::fresh;
}

void HostStats::eachTask(const std::function<void(const Task&)>& take) {
  const std::vector<std::int64_t>& pids = listing();

  // The files of the processes seen before stay open from tick to tick:
  // reading an open one again costs the kernel no path walk. A file of a
  // process that ended fails to read and is closed; its pid, if listed again,
  // is a new process and opened anew.
  std::vector<Kept> kept;
  kept.reserve(pids.size());
  std::size_t files = 0;
  auto old = kept_.begin();
  char line[4096];  // a stat line is some 300 bytes
  for (const std::int64_t pid : pids) {
    for (; old != kept_.end() && old->pid < pid; ++old) release(*old);
    Kept task;
    task.pid = pid;
    bool before = false;
    if (old != kept_.end() && old->pid == pid) {
      task = std::move(*old);
      ++old;  // passed for good: its files are task's now
      before = true;
    }
    const bool room = files + 2 <= kMaxFiles;
    Read read = readTask(task, room, line, sizeof line);
    if (read == Read::ended && before) {
      // Ended; the pid listed again names a new process.
      gone_ = true;
      release(task);
      task = Kept{};
      task.pid = pid;
      read = readTask(task, room, line, sizeof line);
    }
    if (read == Read::ended) {
      gone_ = true;
      release(task);
      continue;
    }
    const std::size_t open = std::size_t(task.stat >= 0) + std::size_t(task.schedstat >= 0);
    if (files + open <= kMaxFiles)
      files += open;
    else
      release(task);
    if (task.read) {
      Task t;
      t.pid = pid;
      t.started = task.started;
      t.ticks = task.ticks;
      t.resident = task.resident;
      t.name = task.name;
      t.current = read == Read::fresh;
      take(t);
    }
    kept.push_back(std::move(task));
  }
  for (; old != kept_.end(); ++old) release(*old);
  kept_ = std::move(kept);
}

std::optional<std::uint64_t> HostStats::resident(std::int64_t pid) {
  const auto task = std::lower_bound(kept_.begin(), kept_.end(), pid,
                                     [](const Kept& k, std::int64_t p) { return k.pid < p; });
  if (task == kept_.end() || task->pid != pid) return std::nullopt;
  const int fd = task->stat >= 0 ? task->stat : openFile(path(pid, "/stat"));
  if (fd < 0) return std::nullopt;
  char line[4096];
  const auto text = readAgain(fd, line, sizeof line);
  if (fd != task->stat) close(fd);
  const auto s = text ? statLine(*text) : std::nullopt;
  if (!s) return std::nullopt;
  task->resident = s->residentPages * pageSize();
  return task->resident;
}

std::optional<HostStats::Volume> HostStats::volume(const QString& path) {
  struct statvfs s {};
  if (path.isEmpty() || statvfs(QFile::encodeName(path).constData(), &s) != 0) return std::nullopt;
  const std::uint64_t unit = s.f_frsize ? s.f_frsize : s.f_bsize;
  return Volume{static_cast<std::uint64_t>(s.f_blocks) * unit, static_cast<std::uint64_t>(s.f_bavail) * unit};
}

double HostStats::ticksPerSecond() {
  static const double perSecond = [] {
    const long n = sysconf(_SC_CLK_TCK);
    return n > 0 ? static_cast<double>(n) : 100.0;
  }();
  return perSecond;
}

std::int64_t HostStats::ownPid() { return getpid(); }
