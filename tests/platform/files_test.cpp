#include "platform/core/cached_file.h"
#include "platform/core/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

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

}  // namespace
