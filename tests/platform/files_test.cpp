#include "platform/core/cached_file.h"
#include "platform/core/file_calls.h"
#include "platform/core/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

class FilesTest : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    saved_ = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", dir_.path().toUtf8());
  }
  void TearDown() override { qputenv("XDG_DATA_HOME", saved_); }

  QTemporaryDir dir_;
  QByteArray saved_;
};

TEST_F(FilesTest, FoldersLiveUnderTheDataHomeAndAreCreatedOnDemand) {
  EXPECT_EQ(Files::appSupport(), dir_.path());
  const QString main = Files::mainFile(QStringLiteral("language.txt"));
  EXPECT_EQ(main, dir_.path() + QStringLiteral("/Zantovel/language.txt"));
  EXPECT_TRUE(QDir(dir_.path() + QStringLiteral("/Zantovel")).exists());
  EXPECT_EQ(Files::bluetoothFile(QStringLiteral("tokens.json")),
            dir_.path() + QStringLiteral("/ZantovelBluetooth/tokens.json"));
}

TEST_F(FilesTest, RelativeOrMissingDataHomeFallsBackToTheHomeFolder) {
  for (const QByteArray& value : {QByteArray("relative/data"), QByteArray()}) {
    qputenv("XDG_DATA_HOME", value);
    EXPECT_EQ(Files::appSupport(), QDir::homePath() + QStringLiteral("/.local/share"));
  }
}

TEST_F(FilesTest, WritesReplaceTheWholeFile) {
  const QString path = Files::mainFile(QStringLiteral("state.json"));
  EXPECT_FALSE(Files::read(path));
  ASSERT_TRUE(Files::writeAtomic(path, "a long first version"));
  ASSERT_TRUE(Files::writeAtomic(path, "short"));
  EXPECT_EQ(Files::read(path), QByteArray("short"));
  ASSERT_TRUE(Files::writePlain(path, "plain"));
  EXPECT_EQ(Files::read(path), QByteArray("plain"));
  // Nothing is left behind beside the file.
  EXPECT_EQ(QDir(dir_.path() + QStringLiteral("/Zantovel")).entryList(QDir::Files), QStringList{"state.json"});
}

TEST_F(FilesTest, FailedWritesReportFailure) {
  ASSERT_TRUE(QFile(dir_.filePath(QStringLiteral("Zantovel"))).open(QIODevice::WriteOnly));  // a file in the folder's place
  EXPECT_EQ(Files::mainFile(QStringLiteral("x")), QString());
  EXPECT_FALSE(Files::writeAtomic(QString(), "x"));
  EXPECT_FALSE(Files::writePlain(dir_.filePath(QStringLiteral("missing/x")), "x"));
  EXPECT_FALSE(Files::writeAtomic(dir_.filePath(QStringLiteral("missing/x")), "x"));
}

// Every change is seen: writes of the same size right after a reading, a
// file replaced by another, one removed, and a write after the reading settled.
TEST_F(FilesTest, ACachedFileSeesEveryChange) {
  const QString path = dir_.filePath(QStringLiteral("language.txt"));
  std::atomic<long long> aheadNs = 0;
  CachedFile cached([&aheadNs] { return CachedFile::wallNs() + aheadNs; });
  EXPECT_FALSE(cached.read(path));
  ASSERT_TRUE(Files::writePlain(path, "en"));
  EXPECT_EQ(cached.read(path), QByteArray("en"));
  ASSERT_TRUE(Files::writePlain(path, "fr"));
  EXPECT_EQ(cached.read(path), QByteArray("fr"));
  ASSERT_TRUE(Files::writeAtomic(path, "de"));
  EXPECT_EQ(cached.read(path), QByteArray("de"));

  // Later, past the two seconds in which a reading is not trusted: our clock
  // moves on, and the file's time goes back as far, since the kernel's clock
  // that stamps the next write stays where it is.
  aheadNs = 2'200'000'000;
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addMSecs(-2200), QFileDevice::FileModificationTime));
  }
  EXPECT_EQ(cached.read(path), QByteArray("de"));
  EXPECT_EQ(cached.read(path), QByteArray("de"));
  ASSERT_TRUE(Files::writePlain(path, "ja"));
  EXPECT_EQ(cached.read(path), QByteArray("ja"));
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_FALSE(cached.read(path));
}

// What is in the folder, with the kind of each entry and a file's size.
QStringList entries(const QString& folder) {
  QStringList found;
  for (const QFileInfo& entry :
       QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
    const QString kind = entry.isSymLink() ? QStringLiteral("link to ") + entry.symLinkTarget()
                         : entry.isDir()   ? QStringLiteral("folder")
                         : entry.isFile()  ? QString::number(entry.size())
                                           : QStringLiteral("other");
    found << entry.fileName() + QLatin1Char(' ') + kind;
  }
  return found;
}

// Something in a state file's place that no reader must read: never waited
// for, never read without a bound, never replaced by a write.
TEST_F(FilesTest, OnlyRegularFilesWithinTheBoundAreReadAndReplaced) {
  const QString folder = dir_.filePath(QStringLiteral("Zantovel"));
  const QString path = folder + QStringLiteral("/state.json");
  const auto sized = [&](qint64 size) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(size);
  };
  struct Case {
    const char* name;
    std::function<bool()> make;
    std::optional<qint64> readSize;  // none: not read
    bool replaced;
  };
  const Case cases[] = {
      {"a FIFO, no writer", [&] { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, {}, false},
      {"a link to an endless device", [&] { return QFile::link(QStringLiteral("/dev/zero"), path); }, {}, false},
      {"a folder", [&] { return QDir().mkdir(path); }, {}, false},
      {"a file above the bound", [&] { return sized(Files::kMostBytes + 1); }, {}, false},
      {"a file at the bound", [&] { return sized(Files::kMostBytes); }, Files::kMostBytes, true},
      {"an empty file", [&] { return sized(0); }, 0, true},
      // Written where it leads, as a link to a file that is there.
      {"a link that leads nowhere yet", [&] { return QFile::link(folder + QStringLiteral("/later"), path); }, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(QDir(folder).removeRecursively() && QDir().mkpath(folder));
    ASSERT_TRUE(c.make());
    const QStringList before = entries(folder);
    const std::optional<QByteArray> bytes = Files::read(path);
    ASSERT_EQ(bytes.has_value(), c.readSize.has_value());
    if (bytes) {
      EXPECT_EQ(bytes->size(), *c.readSize);
    }
    if (!c.replaced) {
      EXPECT_FALSE(Files::writeAtomic(path, "new"));
      EXPECT_FALSE(Files::writePrivate(path, "new"));
      EXPECT_EQ(entries(folder), before);
      continue;
    }
    EXPECT_TRUE(Files::writeAtomic(path, "new"));
    EXPECT_EQ(Files::read(path), QByteArray("new"));
  }
}

// The writer's own calls made to fail as a full disk or a lost network file
// system can: the write answers false, the old file stays, nothing is left.
TEST_F(FilesTest, AFailedSyncOrCloseLeavesTheOldFile) {
  const QString path = Files::mainFile(QStringLiteral("state.json"));
  ASSERT_TRUE(Files::writeAtomic(path, "old"));
  const QStringList before = entries(QFileInfo(path).path());
  static int syncs = 0;
  struct Case {
    const char* name;
    FileCalls::Calls calls;
  };
  const Case cases[] = {
      {"fsync fails", {[](int) { ++syncs; errno = EIO; return -1; }, ::close}},
      // The descriptor is closed all the same, as the kernel does.
      {"close fails", {[](int fd) { ++syncs; return ::fsync(fd); }, [](int fd) { ::close(fd); errno = EIO; return -1; }}},
  };
  const FileCalls::Calls system = FileCalls::current();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileCalls::current() = c.calls;
    syncs = 0;
    const bool wrote = Files::writeAtomic(path, "new");
    const bool wrotePrivate = Files::writePrivate(path, "new");
    FileCalls::current() = system;
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(wrotePrivate);
    EXPECT_EQ(syncs, 2);
    EXPECT_EQ(Files::read(path), QByteArray("old"));
    EXPECT_EQ(entries(QFileInfo(path).path()), before);
  }
}

// Only what the writer makes beside a file goes: its name, a dot and six
// letters or digits, a regular file of ours.
TEST_F(FilesTest, LeftoversOfKilledWritesAreRemovedAndNothingElse) {
  const QString folder = dir_.filePath(QStringLiteral("Zantovel"));
  const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere"));
  ASSERT_TRUE(QDir().mkpath(folder) && QDir().mkpath(elsewhere));
  const QString path = folder + QStringLiteral("/state.json");
  // The writer's own, made by a write that was killed after creating it.
  const QStringList leftovers{"state.json.a1B2c3", "state.json.ZZZZZZ"};
  const QStringList kept{"state.json",        "state.json.a1B2c",   "state.json.a1B2c34",    "state.json.a1-2c3",
                         "state.json.bak",    "other.json.a1B2c3",  "state.jsonXa1B2c3",     ".state.json.a1B2c3",
                         "real.json.q9w8e7", "state.json.a1B2c3.old"};
  for (const QString& name : leftovers + kept) ASSERT_TRUE(Files::writePlain(folder + QLatin1Char('/') + name, "x"));
  ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("/state.json.Fold3r")));
  ASSERT_TRUE(Files::writePlain(elsewhere + QStringLiteral("/kept"), "x"));
  ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/kept"), folder + QStringLiteral("/state.json.L1nk3d")));

  Files::removeLeftovers(path);
  QStringList expected;
  for (const QString& name : kept) expected << name + QStringLiteral(" 1");
  expected << QStringLiteral("state.json.Fold3r folder")
           << QStringLiteral("state.json.L1nk3d link to ") + elsewhere + QStringLiteral("/kept");
  expected.sort();
  EXPECT_EQ(entries(folder), expected);
  EXPECT_EQ(entries(elsewhere), QStringList{"kept 1"});

  // A state file that is a link: the writer works beside the file it leads to.
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::link(folder + QStringLiteral("/real.json"), path));
  Files::removeLeftovers(path);
  EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/real.json.q9w8e7")));
  EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/state.json.a1B2c")));
}

}  // namespace
