#include "platform/core/files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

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

std::optional<QByteArray> Files::read(const QString& path) {
  QFile file(path);
  if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

namespace {

// A file the user linked elsewhere is replaced where the link points, as
// before; a chain that never ends names the link itself.
QString resolved(const QString& path) {
  QFileInfo info(path);
  for (int depth = 0; depth < 128 && info.isSymLink(); ++depth) info.setFile(info.symLinkTarget());
  return info.isSymLink() ? path : info.filePath();
}

// A new, empty file beside `target` under a name nobody else holds.
int createBeside(const QByteArray& target, mode_t mode, QByteArray& name) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 16; ++attempt) {
    name = target + '.';
    for (int i = 0; i < 6; ++i) name += kLetters[QRandomGenerator::global()->bounded(int(sizeof(kLetters) - 1))];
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
  // Credentials are never readable by others, not even for a moment; other
  // files keep the mode the user gave them, or get the usual one (0666 less
  // the umask, which open() applies).
  const bool keepMode = ownerOnly || existed;
  const mode_t mode = ownerOnly ? S_IRUSR | S_IWUSR : existed ? old.st_mode & 07777 : 0666;
  QByteArray temporary;
  const int fd = createBeside(target, keepMode ? S_IRUSR | S_IWUSR : mode, temporary);
  if (fd < 0) return false;
  bool ok = (!keepMode || ::fchmod(fd, mode) == 0) && writeAll(fd, bytes) && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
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
