#include "platform/bluez/bluez_peripheral.h"

#include "platform/core/kernel_files.h"
#include "platform/core/process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

// Which bluetoothd is running decides how phones are told apart, so the
// version comes from the program the daemon was started as. Only a program
// that nobody but root can have put there is run to ask it.

namespace {

constexpr double kVersionLimit = 5;

const char* const kInstalled[] = {
    "/usr/libexec/bluetooth/bluetoothd",
    "/usr/lib/bluetooth/bluetoothd",
    "/usr/sbin/bluetoothd",
};

}  // namespace

std::optional<QVersionNumber> BluezPeripheral::installedVersion() {
  static const std::optional<QVersionNumber> version = [] () -> std::optional<QVersionNumber> {
    for (const char* path : kInstalled) {
      const QFileInfo program(QString::fromLatin1(path));
      if (program.isFile() && program.isExecutable()) return versionOf(program.filePath());
    }
    // Nothing installed: unknown, so one phone at a time.
    return std::nullopt;
  }();
  return version;
}

std::optional<QVersionNumber> BluezPeripheral::versionOf(const QString& program) {
  return parseVersion(Process::run(program, {QStringLiteral("--version")}, kVersionLimit));
}

std::optional<QVersionNumber> BluezPeripheral::parseVersion(const QString& printed) {
  const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("^\\s*(\\d+)\\.(\\d+)\\s*$")).match(printed);
  if (!match.hasMatch()) return std::nullopt;
  return QVersionNumber(match.captured(1).toInt(), match.captured(2).toInt());
}

QString BluezPeripheral::daemonProgram(const QByteArray& commandLine) {
  // The first argument, up to its terminating zero.
  const qsizetype end = commandLine.indexOf('\0');
  const QString path = QFile::decodeName(end < 0 ? commandLine : commandLine.left(end));
  if (!QDir::isAbsolutePath(path) || QFileInfo(path).fileName() != QLatin1String("bluetoothd")) return {};
  struct stat about {};
  if (::stat(QFile::encodeName(path).constData(), &about) != 0) return {};
  if (!S_ISREG(about.st_mode) || about.st_uid != 0 || (about.st_mode & (S_IWGRP | S_IWOTH))) return {};
  return path;
}

std::optional<QVersionNumber> BluezPeripheral::daemonVersion(std::optional<quint32> pid) {
  if (pid) {
    // /proc/PID/exe of another user's process cannot be read; its command line can.
    if (const auto commandLine = KernelFiles::read(QStringLiteral("/proc/%1/cmdline").arg(*pid))) {
      const QString program = daemonProgram(*commandLine);
      if (!program.isEmpty())
        if (const auto version = versionOf(program)) return version;
    }
  }
  return installedVersion();
}
