/*
 * Checks how PairStore keeps tokens across restarts, both through its own answers and through the
 * file it leaves on disk. A test creates a DataHome first, may plant a file with writeFile, and
 * then constructs a PairStore, which loads what is there. The file is afterwards read back with
 * stored or as raw bytes, so a token kept only in memory, or one written in clear text, fails the
 * test. A second PairStore on the same home plays the part of a restart.
 */
#include "link/pair_store.h"
#include "platform/core/files.h"
#include "tests/link/data_home.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

const QString kToken = QStringLiteral("0E7A8F2C-5B1D-4C3E-9F60-1A2B3C4D5E6F");

// A missing file, bytes that don't parse and JSON other than an array all come back as an empty
// array, so compare with expected entries rather than only checking for emptiness.
QJsonArray stored(const DataHome& home) {
  return QJsonDocument::fromJson(Files::read(home.tokens()).value_or(QByteArray())).array();
}

// Creates the directory itself, since it runs before a store exists. A failed ASSERT here leaves
// only this helper, and the calling test goes on.
void writeFile(const DataHome& home, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(home.tokens()).path());
  ASSERT_TRUE(Files::writePlain(home.tokens(), bytes));
}

TEST(PairStore, DigestIsLowerCaseSha256Hex) {
  EXPECT_EQ(PairStore::digest(QStringLiteral("abc")),
            QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
}

TEST(PairStore, AddedTokensSurviveARestartAsDigestsOnly) {
  DataHome home;
  {
    PairStore store;
    EXPECT_FALSE(store.contains(kToken));
    store.add(kToken);
    EXPECT_TRUE(store.contains(kToken));
  }
  EXPECT_EQ(stored(home), QJsonArray{PairStore::digest(kToken)});
  EXPECT_FALSE(Files::read(home.tokens())->contains(kToken.toUtf8()));
  // Qt reports the owner's rights a second time in the bits above 0x0fff; the mask drops those,
  // and equality then rules out any group or other access.
  EXPECT_EQ(QFile::permissions(home.tokens()) & 0x0fff, QFileDevice::ReadUser | QFileDevice::WriteUser);
  PairStore again;
  EXPECT_TRUE(again.contains(kToken));
  EXPECT_FALSE(again.contains(QString()));
  EXPECT_FALSE(again.contains(QStringLiteral("other")));
}

TEST(PairStore, UnreadableFilesStartEmpty) {
  // In the last case one entry that is not a string discards the whole list, the valid "ok"
  // included.
  const QByteArray files[] = {"", "not json", "{\"a\":1}", "\"text\"", "[1,2]", "[\"ok\",3]"};
  for (const QByteArray& bytes : files) {
    SCOPED_TRACE(bytes.toStdString());
    DataHome home;
    writeFile(home, bytes);
    PairStore store;
    EXPECT_FALSE(store.contains(QStringLiteral("ok")));
  }
}

TEST(PairStore, ClearTextTokensAreAcceptedAndRewrittenAsDigestsAtOnce) {
  DataHome home;
  const QString digest = PairStore::digest(QStringLiteral("kept"));
  writeFile(home, QJsonDocument(QJsonArray{kToken, digest}).toJson());
  PairStore store;
  EXPECT_TRUE(store.contains(kToken));
  // Holds only if an entry that is already a digest is kept as it is, not hashed again.
  EXPECT_TRUE(store.contains(QStringLiteral("kept")));
  const QJsonArray onDisk = stored(home);
  EXPECT_EQ(onDisk.size(), 2);
  EXPECT_TRUE(onDisk.contains(PairStore::digest(kToken)));
  EXPECT_TRUE(onDisk.contains(digest));
  EXPECT_FALSE(Files::read(home.tokens())->contains(kToken.toUtf8()));
  EXPECT_EQ(QFile::permissions(home.tokens()) & 0x0fff, QFileDevice::ReadUser | QFileDevice::WriteUser);
}

TEST(PairStore, RemoveAllLeavesAnEmptyArray) {
  DataHome home;
  PairStore store;
  store.add(kToken);
  store.removeAll();
  EXPECT_FALSE(store.contains(kToken));
  EXPECT_EQ(*Files::read(home.tokens()), QByteArray("[]"));
}

// The code stays valid after a pairing: beyond the bound the oldest token
// gives way, and the file keeps the order they were issued in.
TEST(PairStore, KeepsTheNewestTokensInTheOrderIssued) {
  DataHome home;
  const auto token = [](int i) { return QStringLiteral("TOKEN-%1").arg(i); };
  const int issued = int(PairStore::kMostTokens) + 36;
  {
    PairStore store;
    for (int i = 0; i < issued; ++i) store.add(token(i));
    // With 36 tokens too many, 0 to 35 are gone and 36 is the oldest one left.
    EXPECT_FALSE(store.contains(token(issued - int(PairStore::kMostTokens) - 1)));
    EXPECT_TRUE(store.contains(token(issued - int(PairStore::kMostTokens))));
  }
  QJsonArray expected;
  for (int i = issued - int(PairStore::kMostTokens); i < issued; ++i) expected.append(PairStore::digest(token(i)));
  EXPECT_EQ(stored(home), expected);
  PairStore again;
  EXPECT_TRUE(again.contains(token(issued - 1)));
  EXPECT_FALSE(again.contains(token(0)));
}

// A file from before the bound that holds more keeps its last entries, and
// is cut down at once.
TEST(PairStore, ALongerFileKeepsItsLastEntries) {
  DataHome home;
  QJsonArray entries;
  for (int i = 0; i < 70; ++i) entries.append(PairStore::digest(QString::number(i)));
  writeFile(home, QJsonDocument(entries).toJson());
  PairStore store;
  // Of 70 entries the last 64 stay, so "6" is the first survivor.
  EXPECT_FALSE(store.contains(QStringLiteral("5")));
  EXPECT_TRUE(store.contains(QStringLiteral("6")));
  EXPECT_TRUE(store.contains(QStringLiteral("69")));
  const QJsonArray onDisk = stored(home);
  ASSERT_EQ(onDisk.size(), qsizetype(PairStore::kMostTokens));
  EXPECT_EQ(onDisk.first(), entries[6]);
  EXPECT_EQ(onDisk.last(), entries[69]);
}

}  // namespace
