#include "app/leftovers.h"
#include "tests/app/state_files.h"
#include "tests/support/full_disk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

QString writer() { return QStringLiteral(ZANTOVEL_STATE_WRITER); }

std::optional<QByteArray> contents(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// Every file and folder under `root`, with the size of each file.
QStringList listing(const QString& root) {
  QStringList found;
  QDir dir(root);
  for (const QFileInfo& entry : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                                  QDir::Name)) {
    if (entry.isDir()) {
      found << entry.fileName() + QLatin1Char('/');
      for (const QString& inner : listing(entry.filePath())) found << entry.fileName() + QLatin1Char('/') + inner;
    } else {
      found << QStringLiteral("%1 %2").arg(entry.fileName()).arg(entry.size());
    }
  }
  return found;
}

// Points the program's data and configuration folders into `root`.
class Homes {
public:
  explicit Homes(const QString& root)
      : data_(qgetenv("XDG_DATA_HOME")), config_(qgetenv("XDG_CONFIG_HOME")), root_(root) {
    qputenv("XDG_DATA_HOME", (root + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/config")).toUtf8());
  }
  ~Homes() {
    qputenv("XDG_DATA_HOME", data_);
    qputenv("XDG_CONFIG_HOME", config_);
  }
  QStringList files() const {
    return listing(root_).filter(QRegularExpression(QStringLiteral("\\A(data|config)/")));
  }

private:
  QByteArray data_, config_;
  QString root_;
};

// The two versions a file's writer makes, in a folder of their own.
std::pair<QByteArray, QByteArray> versions(const StateFile& file) {
  QTemporaryDir scratch;
  Homes homes(scratch.path());
  file.write(0);
  const QByteArray first = contents(file.path()).value_or("missing");
  file.write(1);
  const QByteArray second = contents(file.path()).value_or("missing");
  return {first, second};
}

TEST(StateFiles, AFullDiskLeavesEveryFileExactlyAsItWasAndMakesNoFileEmpty) {
  if (!FullDisk::mountable()) std::printf("no mount of its own: the disk is full by a file-size limit\n");
  for (const StateFile& file : stateFiles()) {
    SCOPED_TRACE(file.name.toStdString());
    FullDisk disk;
    ASSERT_FALSE(disk.path().isEmpty());
    Homes homes(disk.path());

    // A first start on a full disk: nothing is made, least of all an empty file.
    ASSERT_TRUE(disk.fill());
    file.write(1);
    disk.release();
    for (const QString& entry : homes.files()) EXPECT_TRUE(entry.endsWith(QLatin1Char('/'))) << entry.toStdString();

    file.write(0);
    const std::optional<QByteArray> old = contents(file.path());
    ASSERT_TRUE(old && !old->isEmpty());
    const QStringList before = homes.files();
    ASSERT_TRUE(disk.fill());
    file.write(1);
    disk.release();
    EXPECT_EQ(contents(file.path()), old);
    // Nothing was left beside it.
    EXPECT_EQ(homes.files(), before);

    // With room again, the new version is written.
    file.write(1);
    EXPECT_NE(contents(file.path()), old);
  }
}

// Waits for the writer's next change of the folder, at most `ms`.
bool nextChange(int watch, int ms) {
  pollfd ready{watch, POLLIN, 0};
  if (::poll(&ready, 1, ms) != 1) return false;
  alignas(inotify_event) char buffer[4096];
  return ::read(watch, buffer, sizeof buffer) > 0;
}

// The new files a killed write of `path` left beside it.
QStringList newFilesBeside(const QString& path) {
  const QFileInfo info(path);
  const QRegularExpression named(QStringLiteral("\\A%1\\.[A-Za-z0-9]{6}\\z")
                                     .arg(QRegularExpression::escape(info.fileName())));
  return QDir(info.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).filter(named);
}

// Killed in the middle of a write, the file is whole; the next start removes
// what the write left beside it.
TEST(StateFiles, AKillInTheMiddleOfAWriteLeavesTheOldOrTheNewFileWhole) {
  constexpr int kKills = 12;
  int left = 0;
  for (const StateFile& file : stateFiles()) {
    SCOPED_TRACE(file.name.toStdString());
    const auto [first, second] = versions(file);
    ASSERT_NE(first, second);
    for (int round = 0; round < kKills; ++round) {
      QTemporaryDir home;
      Homes homes(home.path());
      file.write(0);
      const QString folder = QFileInfo(file.path()).path();
      const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
      ASSERT_GE(watch, 0);
      ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(folder).constData(), IN_MODIFY | IN_CREATE | IN_MOVED_TO),
                0);

      QProcess process;
      process.setProgram(writer());
      process.setArguments({file.name});
      process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
      process.start();
      ASSERT_TRUE(process.waitForStarted(10000));
      // A different number of changes each round, then the kill at once,
      // while the writer is at one of its steps.
      bool changing = true;
      for (int seen = 0; seen < 3 + round * 7 && changing; ++seen) changing = nextChange(watch, 10000);
      ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
      ASSERT_TRUE(process.waitForFinished(10000));
      ::close(watch);
      ASSERT_TRUE(changing) << "the writer stopped writing";

      left += int(newFilesBeside(file.path()).size());
      Leftovers::removeAll();
      EXPECT_EQ(newFilesBeside(file.path()), QStringList());
      const std::optional<QByteArray> kept = contents(file.path());
      if (file.whole) EXPECT_TRUE(file.whole(kept)) << kept.value_or("missing").toStdString();
      else EXPECT_TRUE(kept == first || kept == second) << kept.value_or("missing").toStdString();
    }
  }
  std::printf("%d of the kills left a new file beside the old one\n", left);
}

}  // namespace
