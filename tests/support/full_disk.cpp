#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Before main, while the process has one thread: a mount namespace of its own
// whose mounts propagate nowhere. Threads made later share it.
bool g_ownMounts = false;

__attribute__((constructor(101))) void enterOwnMounts() {
  if (::geteuid() != 0 || ::unshare(CLONE_NEWNS) != 0) return;
  g_ownMounts = ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

constexpr char kFiller[] = "filler";

}  // namespace

bool FullDisk::mountable() { return g_ownMounts; }

FullDisk::FullDisk() {
  path_ = QDir::tempPath() + QStringLiteral("/zantovel-full-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
  if (!QDir().mkpath(path_)) {
    path_.clear();
    return;
  }
  if (g_ownMounts)
    mounted_ = ::mount("zantovel-full", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                       "size=64k,mode=0755") == 0;
}

FullDisk::~FullDisk() {
  release();
  if (path_.isEmpty()) return;
  if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
  QDir(path_).removeRecursively();
}

bool FullDisk::fill() {
  if (path_.isEmpty()) return false;
  if (!mounted_) {
    // Beyond the limit write() fails with EFBIG; the signal it also sends is
    // not to end the test.
    std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &saved_) != 0) return false;
    const rlimit none{0, saved_.rlim_max};
    limited_ = ::setrlimit(RLIMIT_FSIZE, &none) == 0;
    return limited_;
  }
  const QByteArray filler = QFile::encodeName(path_ + QLatin1Char('/') + QLatin1String(kFiller));
  const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // Large pieces first, then single bytes, until not one more fits.
  const QByteArray block(4096, 'f');
  for (qsizetype size = block.size(); size >= 1;) {
    if (::write(fd, block.constData(), static_cast<size_t>(size)) < 0) {
      if (errno != ENOSPC) break;
      size /= 2;
    }
  }
  ::close(fd);
  const int probe = ::open(filler.constData(), O_WRONLY | O_APPEND | O_CLOEXEC);
  const bool full = probe >= 0 && ::write(probe, "x", 1) < 0 && errno == ENOSPC;
  if (probe >= 0) ::close(probe);
  return full;
}

void FullDisk::release() {
  if (limited_) {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    limited_ = false;
  }
  if (mounted_) QFile::remove(path_ + QLatin1Char('/') + QLatin1String(kFiller));
}
