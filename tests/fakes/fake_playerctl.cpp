/*
 * Writes a shell script that acts as the playerctl program and steers it through files in its
 * temporary folder. The script appends its arguments to "calls", hangs if "hang" exists and prints
 * "out" for the metadata command. Since it looks at the files on each run, the test can change the
 * behaviour between calls.
 */
#include "tests/fakes/fake_playerctl.h"

#include <QFile>

namespace {

bool write(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

}  // namespace

FakePlayerctl::FakePlayerctl() {
  const QByteArray dir = dir_.path().toUtf8();
  // The call is recorded before the hang check, so hanging calls are listed too. exec replaces the
  // shell with sleep, so killing the started process ends the sleep as well.
  write(path(), "#!/bin/sh\n"
                "d='" + dir + "'\n"
                "printf '%s\\n' \"$*\" >> \"$d/calls\"\n"
                "[ -f \"$d/hang\" ] && exec sleep 30\n"
                "[ \"$1\" = metadata ] && [ -f \"$d/out\" ] && cat \"$d/out\"\n"
                "exit 0\n");
  // Without the execute permission the script could not be started by its path.
  QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

QString FakePlayerctl::path() const { return dir_.filePath(QStringLiteral("playerctl")); }

void FakePlayerctl::print(const Line& line) {
  const QStringList fields = {line.status,
                              line.player,
                              QString::number(line.positionMicros),
                              QString::number(line.lengthMicros),
                              line.title,
                              line.artist,
                              line.album,
                              line.artUrl};
  printRaw(fields.join(QChar(0x1f)).toUtf8() + '\n');
}

// Replaces the earlier output, so the next metadata call prints only this text.
void FakePlayerctl::printRaw(const QByteArray& text) { write(dir_.filePath(QStringLiteral("out")), text); }

void FakePlayerctl::hang() { write(dir_.filePath(QStringLiteral("hang")), "1"); }

QStringList FakePlayerctl::calls() const {
  QFile file(dir_.filePath(QStringLiteral("calls")));
  // The file does not exist until the script first runs, which counts as no calls.
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
