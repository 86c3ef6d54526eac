#include "tests/app/end_to_end_fixture.h"
#include "app/leftovers.h"
#include "platform/core/files.h"
#include "tests/support/private_display.h"

#include <cctype>
#include <cstdio>
#include <ostream>

#include <sys/stat.h>

namespace {

// The program under test shows its windows on this program's own X server.
PrivateDisplay display;

// Far above what the program holds at its peak after the start (some 32 MiB,
// some 100 MiB in the address build), far below what reading an endless
// device without a bound reaches within the wait.
constexpr qint64 kMostResidentKiB = 512 << 10;

// The peak resident size of a process, in KiB; -1 when unknown.
qint64 peakResidentKiB(qint64 pid) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').constFirst().toLongLong();
  return -1;
}

enum class Odd { fifo, device };

struct Case {
  Leftovers::StateFileName file;
  Odd odd;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.file.name << (c.odd == Odd::fifo ? " as a FIFO" : " as a link to /dev/zero");
}

std::vector<Case> cases() {
  std::vector<Case> all;
  for (const Leftovers::StateFileName& file : Leftovers::stateFileNames())
    for (Odd odd : {Odd::fifo, Odd::device}) all.push_back({file, odd});
  return all;
}

std::string caseName(const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.file.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name + (info.param.odd == Odd::fifo ? "_fifo" : "_device");
}

// A state file the program must not read: a FIFO nobody writes to, or a link
// to an endless device. The program starts, serves the paired phone and
// leaves the thing where it was.
class OddStateFile : public BluetoothEndToEnd, public testing::WithParamInterface<Case> {
protected:
  void beforeLaunch(QProcessEnvironment&, const QString&) override {
    const QString folder = home_.path() + QStringLiteral("/data/") + QLatin1String(GetParam().file.folder);
    path_ = folder + QLatin1Char('/') + QLatin1String(GetParam().file.name);
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile::remove(path_);
    if (GetParam().odd == Odd::fifo) ASSERT_EQ(::mkfifo(QFile::encodeName(path_).constData(), 0600), 0);
    else ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path_));
  }

  bool inPlace() const {
    struct stat info {};
    if (::lstat(QFile::encodeName(path_).constData(), &info) != 0) return false;
    if (GetParam().odd == Odd::fifo) return S_ISFIFO(info.st_mode);
    return S_ISLNK(info.st_mode) && QFileInfo(path_).symLinkTarget() == QLatin1String("/dev/zero");
  }

  QString path_;
};

TEST_P(OddStateFile, IsLeftAloneWhileTheProgramStartsAndServes) {
  // Registered and advertising: the start did not wait on the file.
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  ASSERT_TRUE(received(p, 1));
  // Without its tokens the program knows no phone; with them, the phone is
  // let in, and its visit is saved.
  if (QLatin1String(GetParam().file.name) != QLatin1String("tokens.json")) {
    EXPECT_EQ(fake_->messages(p)[0].value(QLatin1String("t")).toString(), QStringLiteral("ready"));
  }
  const qint64 peak = peakResidentKiB(app_.processId());
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kMostResidentKiB);
  std::printf("peak resident size %lld KiB\n", static_cast<long long>(peak));
  app_.kill();
  ASSERT_TRUE(app_.waitForFinished(10000));
  EXPECT_TRUE(inPlace());
}

INSTANTIATE_TEST_SUITE_P(EveryStateFile, OddStateFile, testing::ValuesIn(cases()), caseName);

// What killed writes of an earlier run left beside the state files is gone
// once the program has started; nothing else is touched.
class LeftoversOfAnEarlierRun : public BluetoothEndToEnd {
protected:
  void beforeLaunch(QProcessEnvironment&, const QString&) override {
    for (const Leftovers::StateFileName& file : Leftovers::stateFileNames()) {
      const QString folder = home_.path() + QStringLiteral("/data/") + QLatin1String(file.folder);
      ASSERT_TRUE(QDir().mkpath(folder));
      leftovers_ << folder + QLatin1Char('/') + QLatin1String(file.name) + QStringLiteral(".k1LL3d");
      kept_ << folder + QLatin1Char('/') + QLatin1String(file.name) + QStringLiteral(".k1LL3");
    }
    const QString autostart = home_.path() + QStringLiteral("/config/autostart");
    ASSERT_TRUE(QDir().mkpath(autostart));
    leftovers_ << autostart + QStringLiteral("/zantovel.desktop.Xy9Zw8");
    kept_ << autostart + QStringLiteral("/other.desktop.Xy9Zw8");
    for (const QString& path : leftovers_ + kept_) ASSERT_TRUE(Files::writePlain(path, "{"));
  }

  QStringList leftovers_, kept_;
};

TEST_F(LeftoversOfAnEarlierRun, AreRemovedAtStart) {
  for (const QString& path : leftovers_) EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
  for (const QString& path : kept_) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
}

}  // namespace
