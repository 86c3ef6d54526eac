#include "platform/core/files.h"

#include "platform/core/byte_paths.h"
#include "platform/core/file_calls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QString Files::appSupport() {
  const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
  // The base directory specification says a relative value is to be ignored.
  if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return QDir::cleanPath(configured);
  return QDir::homePath() + QStringLiteral("/.local/share");
}

static QString folderPath(const QString& name) { return Files::appSupport() + QLatin1Char('/') + name; }

QString Files::folder(const QString& name) {
  const QString path = folderPath(name);
  return QDir().mkpath(path) ? path : QString();
}

static QString fileIn(const QString& folderName, const QString& fileName) {
  const QString dir = Files::folder(folderName);
  return dir.isEmpty() ? QString() : dir + QLatin1Char('/') + fileName;
}

QString Files::mainFile(const QString& fileName) { return fileIn(QString::fromLatin1(kMain), fileName); }

QString Files::mainPath(const QString& fileName) {
  return folderPath(QString::fromLatin1(kMain)) + QLatin1Char('/') + fileName;
}

QString Files::bluetoothFile(const QString& fileName) {
  return fileIn(QString::fromLatin1(kBluetooth), fileName);
}

namespace {

// A regular file within the bound. Asked before anything is opened: opening
// a device may do something of its own.
bool readable(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_size <= Files::kMostBytes; }

}  // namespace

std::optional<QByteArray> Files::read(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  if (::stat(name.constData(), &info) != 0 || !readable(info)) return std::nullopt;
  // Checked again on what was opened, which may have been swapped meanwhile.
  const std::unique_ptr<QFile> file = BytePaths::openRegular(name);
  const qint64 size = file ? file->size() : kMostBytes + 1;
  if (size > kMostBytes) return std::nullopt;
  // One byte more than the size tells a file that grew since; it is read on,
  // up to the bound.
  QByteArray bytes = file->read(size + 1);
  if (bytes.size() > size) bytes += file->read(kMostBytes + 1 - bytes.size());
  if (file->error() != QFileDevice::NoError || bytes.size() > kMostBytes) return std::nullopt;
  return bytes;
}

FileCalls::Calls& FileCalls::current() {
  static Calls calls{::fsync, ::close};
  return calls;
}

namespace {

// A file the user linked elsewhere is replaced where the link points, as
// before; a chain that never ends names the link itself.
QString resolved(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.filePath();
}

// A new file is named after its target, a dot and kSuffix of these.
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr qsizetype kSuffix = 6;

bool isNewFileOf(const QByteArray& name, const QByteArray& target) {
  if (name.size() != target.size() + 1 + kSuffix || !name.startsWith(target) || name[target.size()] != '.')
    return false;
  for (qsizetype i = target.size() + 1; i < name.size(); ++i)
    if (!std::memchr(kLetters, name[i], sizeof kLetters - 1)) return false;
  return true;
}

// A new, empty file beside `target` under a name nobody else holds.
int createBeside(const QByteArray& target, mode_t mode, QByteArray& name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = target + '.';
    for (int i = 0; i < kSuffix; ++i) name += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

bool writeAll(int fd, const QByteArray& bytes) {
  const char* at = bytes.constData();
  qsizetype left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, at, static_cast<size_t>(left));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    at += n;
    left -= n;
  }
  return true;
}

// Every step is checked: a write or a flush that fails (a full disk) removes
// the new file and leaves the old one exactly as it was. Readers see the old
// or the new file, never a part of one, also when the process is killed.
bool replaceWhole(const QString& path, const QByteArray& bytes, bool ownerOnly) {
  if (path.isEmpty()) return false;
  const QByteArray target = QFile::encodeName(resolved(path));
  struct stat old {};
  const bool existed = ::stat(target.constData(), &old) == 0;
  // What no reader reads (a FIFO, a device, a huge file) the user put there:
  // it stays, and this run's state is not saved.
  if (existed && !readable(old)) return false;
  // Credentials are never readable by others, not even for a moment; other
  // files keep the mode the user gave them, or get the usual one (0666 less
  // the umask, which open() applies).
  const bool keepMode = ownerOnly || existed;
  const mode_t mode = ownerOnly ? S_IRUSR | S_IWUSR : existed ? old.st_mode & 07777 : 0666;
  QByteArray temporary;
  const int fd = createBeside(target, keepMode ? S_IRUSR | S_IWUSR : mode, temporary);
  if (fd < 0) return false;
  const FileCalls::Calls& calls = FileCalls::current();
  bool ok = (!keepMode || ::fchmod(fd, mode) == 0) && writeAll(fd, bytes) && calls.fsync(fd) == 0;
  ok = calls.close(fd) == 0 && ok;
  if (!ok || ::rename(temporary.constData(), target.constData()) != 0) {
    ::unlink(temporary.constData());
    return false;
  }
  return true;
}

}  // namespace

bool Files::writeAtomic(const QString& path, const QByteArray& bytes) { return replaceWhole(path, bytes, false); }

bool Files::writePrivate(const QString& path, const QByteArray& bytes) { return replaceWhole(path, bytes, true); }

bool Files::writePlain(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(bytes) == bytes.size() && file.flush();
}

void Files::removeLeftovers(const QString& path) {
  if (path.isEmpty()) return;
  // The writer makes its new files beside the file a link leads to.
  const QByteArray target = QFile::encodeName(resolved(path));
  const qsizetype slash = target.lastIndexOf('/');
  const QByteArray folder = slash < 0 ? QByteArray("./") : target.left(slash + 1);
  const QByteArray base = target.mid(slash + 1);
  for (const QByteArray& name : BytePaths::names(folder)) {
    if (!isNewFileOf(name, base)) continue;
    const QByteArray entry = folder + name;
    struct stat info {};
    // Not through a link, and only what we made: unlink never follows one.
    if (::lstat(entry.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid())
      ::unlink(entry.constData());
  }
}
