#include "platform/core/files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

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

static bool replaceWhole(const QString& path, const QByteArray& bytes, bool ownerOnly) {
  if (path.isEmpty()) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  // Set on the temporary file, so the contents are never readable by others.
  if (ownerOnly) file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  if (file.write(bytes) != bytes.size()) {
    file.cancelWriting();
    return false;
  }
  return file.commit();
}

bool Files::writeAtomic(const QString& path, const QByteArray& bytes) { return replaceWhole(path, bytes, false); }

bool Files::writePrivate(const QString& path, const QByteArray& bytes) { return replaceWhole(path, bytes, true); }

bool Files::writePlain(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return file.write(bytes) == bytes.size() && file.flush();
}
