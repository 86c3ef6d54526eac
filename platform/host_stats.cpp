#include "platform/host_stats.h"

#include "platform/kernel_files.h"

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

// One line of /proc/PID/stat: "pid (name) state ppid …"; the name may hold
// spaces and parentheses, so it ends at the last ")".
std::optional<HostStats::Task> task(std::int64_t pid, std::string_view stat, std::uint64_t pageSize) {
  const std::size_t open = stat.find('(');
  const std::size_t close = stat.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  // Fields after the name, counted from the state (the third field).
  constexpr int kUser = 14, kSystem = 15, kStart = 22, kResident = 24;
  std::uint64_t fields[kResident + 1] = {};
  const char* at = stat.data() + close + 1;
  const char* const end = stat.data() + stat.size();
  for (int field = 3; field <= kResident; ++field) {
    while (at < end && *at == ' ') ++at;
    const char* word = at;
    while (at < end && *at != ' ' && *at != '\n') ++at;
    if (at == word) return std::nullopt;
    if (field < kUser) continue;
    const auto [stop, error] = std::from_chars(word, at, fields[field]);
    if (error != std::errc() || stop != at) return std::nullopt;
  }
  HostStats::Task t;
  t.pid = pid;
  t.started = fields[kStart];
  t.ticks = fields[kUser] + fields[kSystem];
  t.resident = fields[kResident] * pageSize;
  t.name = stat.substr(open + 1, close - open - 1);
  return t;
}

// The whole of a small kernel file, read from its start: the kernel hands
// such a file out in one piece, so a short read is its end.
std::optional<std::string_view> readAgain(int fd, char* buffer, std::size_t size) {
  ssize_t n = 0;
  do n = pread(fd, buffer, size, 0);
  while (n < 0 && errno == EINTR);
  return n > 0 ? std::optional(std::string_view(buffer, static_cast<std::size_t>(n))) : std::nullopt;
}

}  // namespace

HostStats::HostStats(QString procRoot, QString sysRoot) : proc_(std::move(procRoot)), sys_(std::move(sysRoot)) {}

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

std::optional<HostStats::Traffic> HostStats::traffic() const {
  const QString folder = sys_ + QStringLiteral("/class/net/");
  const QStringList names = KernelFiles::names(folder);
  if (names.isEmpty()) return std::nullopt;
  constexpr std::uint64_t kUp = 0x1, kLoopback = 0x8;  // IFF_UP, IFF_LOOPBACK
  Traffic sum;
  for (const QString& name : names) {
    const QString base = folder + name;
    const auto flagsText = KernelFiles::read(base + QStringLiteral("/flags"));
    if (!flagsText) continue;
    bool ok = false;
    const std::uint64_t flags = flagsText->trimmed().toULongLong(&ok, 16);
    if (!ok || !(flags & kUp) || (flags & kLoopback)) continue;
    const auto rx = KernelFiles::read(base + QStringLiteral("/statistics/rx_bytes"));
    const auto tx = KernelFiles::read(base + QStringLiteral("/statistics/tx_bytes"));
    const auto received = rx ? number(*rx) : std::nullopt;
    const auto sent = tx ? number(*tx) : std::nullopt;
    if (!received || !sent) continue;
    sum.received += *received;
    sum.sent += *sent;
  }
  return sum;
}

HostStats::~HostStats() {
  for (const Kept& k : kept_) close(k.fd);
}

void HostStats::eachTask(const std::function<void(const Task&)>& take) {
  static const std::uint64_t pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
  const std::vector<std::int64_t> pids = KernelFiles::numbers(proc_);
  const QByteArray root = QFile::encodeName(proc_);

  // The stat files of the processes seen before stay open from tick to tick:
  // reading an open one again costs the kernel no path walk. A file of a
  // process that ended fails to read and is closed; its pid, if listed again,
  // is a new process and opened anew.
  std::vector<Kept> kept;
  kept.reserve(std::min(pids.size(), kMaxKept));
  auto old = kept_.begin();
  char line[4096];  // a stat line is some 300 bytes
  for (const std::int64_t pid : pids) {
    for (; old != kept_.end() && old->pid < pid; ++old) close(old->fd);
    std::optional<std::string_view> stat;
    if (old != kept_.end() && old->pid == pid) {
      stat = readAgain(old->fd, line, sizeof line);
      if (stat) kept.push_back(*old);
      else close(old->fd);
      ++old;
    }
    if (!stat) {
      const QByteArray path = root + '/' + QByteArray::number(pid) + "/stat";
      const int fd = open(path.constData(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) continue;  // ended while we listed
      stat = readAgain(fd, line, sizeof line);
      if (stat && kept.size() < kMaxKept) kept.push_back({pid, fd});
      else close(fd);
    }
    if (!stat) continue;
    if (const auto t = task(pid, *stat, pageSize)) take(*t);
  }
  for (; old != kept_.end(); ++old) close(old->fd);
  kept_ = std::move(kept);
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
