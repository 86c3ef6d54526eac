#pragma once

#include "machine/machine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A copy of a fixture /proc and /sys tree that a test may change between
// samples, a clock the test moves, and stand-in programs on a temporary path.
class MachineFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    copy(QStringLiteral(ZANTOVEL_MACHINE_FIXTURES "/desktop"), dir_.path());
  }

  QString path(const QString& relative) const { return dir_.filePath(relative); }

  void write(const QString& relative, const QByteArray& text) {
    const QString file = path(relative);
    QDir().mkpath(QFileInfo(file).path());
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
  }

  void remove(const QString& relative) {
    QFileInfo info(path(relative));
    if (info.isDir())
      QDir(info.filePath()).removeRecursively();
    else
      QFile::remove(info.filePath());
  }

  // An executable shell script; `body` runs after the line that counts its runs.
  QString program(const QString& name, const QByteArray& body) {
    const QString file = path(QStringLiteral("bin/") + name);
    write(QStringLiteral("bin/") + name,
          "#!/bin/sh\necho run >> '" + QFile::encodeName(file) + ".runs'\n" + body + "\n");
    QFile(file).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return file;
  }

  int runs(const QString& program) const {
    QFile f(program + QStringLiteral(".runs"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return int(f.readAll().count('\n'));
  }

  // Nothing outside the fixture: no NVIDIA tool, no ping socket (as where the
  // system refuses it) and a ping program that is not there.
  Machine::Places places() {
    Machine::Places p;
    p.proc = path(QStringLiteral("proc"));
    p.sys = path(QStringLiteral("sys"));
    p.home = dir_.path();
    p.nvidiaSmi = {};
    p.echo = nullptr;
    p.ping = path(QStringLiteral("bin/no-ping"));
    p.pingTarget = QStringLiteral("127.0.0.1");
    p.clock = [this] { return clock_; };
    p.self = 999999;
    return p;
  }

  double clock_ = 1000;

 private:
  static void copy(const QString& from, const QString& to) {
    QDir().mkpath(to);
    const QDir source(from);
    for (const QFileInfo& entry : source.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
      const QString target = to + QLatin1Char('/') + entry.fileName();
      if (entry.isDir())
        copy(entry.filePath(), target);
      else
        QFile::copy(entry.filePath(), target);
    }
  }

  QTemporaryDir dir_;
};
