/*
 * Checks that WidgetSetup splits its values: plain settings go to sources.json, while the three
 * credentials go to the credential store. Old files may still hold credentials in clear text;
 * these can be read at once and leave the file when moveClearCredentials succeeds in storing them.
 * A write changes what this object reads even if saving fails, and its result tells whether it was
 * saved. Tests therefore open a second WidgetSetup when they need to see what really lasted.
 */
#include "widgets/widget_setup.h"

#include "tests/widgets/setup_fixture.h"

#include <QUuid>

#include <memory>
#include <semaphore>
#include <thread>
#include <optional>

namespace {

// TearDown clears exactly these accounts, so a test that stores another one must add it here.
const QStringList kCredentials = {"discordSecret", "discordToken", "steamKey"};

// Runs on the test desktop's unlocked keyring, under a service name of each
// test's own, so tests running side by side never see each other's items.
class WidgetSetupTest : public SetupFixture {
protected:
  void SetUp() override {
    SetupFixture::SetUp();
    keyring = std::make_shared<Credentials>("ZantovelTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
  }
  void TearDown() override {
    // Storing an empty value removes the item, so no test items stay behind in the keyring.
    for (const QString& account : kCredentials) keyring->store(account, {});
  }

  std::shared_ptr<Credentials> keyring;
};

// One starting file, what it reads as, and what a single write turns it into.
struct FileCase {
  const char* name;
  // Without a value there is no file at all, as opposed to an empty one.
  std::optional<QByteArray> file;
  QString place;
  QJsonObject afterWrite;  // the file once "folder" is written
};

TEST_F(WidgetSetupTest, FilesReadAndRewritten) {
  // A single member that is not a string discards the whole object, so Berlin reads as empty and
  // the next write leaves just the folder. Unknown string members are kept through the rewrite.
  const FileCase cases[] = {
      {"no file", std::nullopt, "", {{"folder", "/p"}}},
      {"not JSON", "place=Berlin", "", {{"folder", "/p"}}},
      {"an array", R"(["place", "Berlin"])", "", {{"folder", "/p"}}},
      {"a number member discards all", R"({"place": "Berlin", "n": 3})", "", {{"folder", "/p"}}},
      {"a huge number", R"({"place": "Berlin", "n": 1e300})", "", {{"folder", "/p"}}},
      {"a null member", R"({"place": "Berlin", "n": null})", "", {{"folder", "/p"}}},
      {"unknown keys stay", R"({"place": "Berlin", "custom": "x"})", "Berlin",
       {{"place", "Berlin"}, {"custom", "x"}, {"folder", "/p"}}},
      {"UTF-8 text", R"({"place": "São Paulo"})", "São Paulo", {{"place", "São Paulo"}, {"folder", "/p"}}},
  };
  for (const FileCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.file)
      put(*c.file);
    else
      QFile::remove(file());
    WidgetSetup setup(file(), keyring);
    EXPECT_EQ(setup.read("place"), c.place);
    // A key that is not set reads as an empty string, not as an error.
    EXPECT_EQ(setup.read("steamId"), "");
    EXPECT_TRUE(setup.write("folder", "/p"));
    EXPECT_EQ(stored(), c.afterWrite);
    EXPECT_TRUE(bytes().contains("\n    \"folder\": \"/p\"")) << "pretty-printed";
    EXPECT_EQ(setup.read("folder"), "/p");
  }
}

TEST_F(WidgetSetupTest, ClearTextCredentialsMoveIntoTheStore) {
  put(R"({"steamKey": "K-123-clear", "place": "Oslo"})");
  WidgetSetup setup(file(), keyring);
  // Reading the file never waits for the store; the move comes afterwards.
  EXPECT_EQ(keyring->find("steamKey"), std::nullopt);
  // The store has nothing yet, so this comes from the file's clear copy.
  EXPECT_EQ(setup.read("steamKey"), "K-123-clear");
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_FALSE(bytes().contains("K-123-clear"));
  // The key goes along with its value; an emptied member would not do.
  EXPECT_FALSE(bytes().contains("steamKey"));
  EXPECT_EQ(stored(), (QJsonObject{{"place", "Oslo"}}));
  // The same answer as before the move, now with the store as its source.
  EXPECT_EQ(setup.read("steamKey"), "K-123-clear");
  EXPECT_EQ(keyring->find("steamKey"), "K-123-clear");

  EXPECT_TRUE(setup.write("steamKey", "K-456"));
  EXPECT_EQ(setup.read("steamKey"), "K-456");
  EXPECT_FALSE(bytes().contains("K-456"));
}

TEST_F(WidgetSetupTest, CredentialsNeverReachTheFile) {
  {
    // The block ends this object before the next is made, so the later reads can't be served from
    // its memory.
    WidgetSetup setup(file(), keyring);
    EXPECT_TRUE(setup.write("discordSecret", "s&e=c+r"));
    EXPECT_TRUE(setup.write("discordToken", "tok-1"));
    EXPECT_TRUE(setup.write("steamKey", "ABCDEF"));
    // The id is no credential, so it belongs in the file and is absent from the list of secrets
    // below.
    EXPECT_TRUE(setup.write("steamId", "76561197960287930"));
  }
  for (const char* secret : {"s&e=c+r", "tok-1", "ABCDEF", "discordSecret", "discordToken", "steamKey"})
    EXPECT_FALSE(bytes().contains(secret)) << secret;
  WidgetSetup again(file(), keyring);
  EXPECT_EQ(again.read("discordSecret"), "s&e=c+r");
  EXPECT_EQ(again.read("discordToken"), "tok-1");
  EXPECT_EQ(again.read("steamKey"), "ABCDEF");
  EXPECT_EQ(again.read("steamId"), "76561197960287930");

  // An emptied token is gone from the store, so the next sign-in starts anew.
  EXPECT_TRUE(again.write("discordToken", ""));
  EXPECT_EQ(again.read("discordToken"), "");
  // The item is removed, not stored as an empty text.
  EXPECT_EQ(keyring->find("discordToken"), std::nullopt);
}

TEST_F(WidgetSetupTest, AStoredItemWinsOverAnOldClearTextCopy) {
  ASSERT_TRUE(keyring->store("steamKey", "newer"));
  put(R"({"steamKey": "older"})");
  WidgetSetup setup(file(), keyring);
  EXPECT_EQ(setup.read("steamKey"), "newer");
  // The move drops the older copy without writing it over the newer item.
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_EQ(setup.read("steamKey"), "newer");
  EXPECT_FALSE(bytes().contains("older"));
}

TEST_F(WidgetSetupTest, ARefusedCredentialLastsForThisRunOnly) {
  // An in-memory store that fails each write, standing in for the keyring.
  auto refusing = std::make_shared<MemoryCredentials>();
  refusing->refuse = true;
  put(R"({"steamKey": "old-clear", "place": "Rom"})");
  {
    WidgetSetup setup(file(), refusing);
    // Reports success although nothing could be stored. The clear copy has to stay in the file, as
    // it is the only one.
    EXPECT_TRUE(setup.moveClearCredentials(30));
    EXPECT_EQ(setup.read("steamKey"), "old-clear");
    // False means not saved, yet the value serves the reads of this object.
    EXPECT_FALSE(setup.write("steamKey", "new-one"));
    EXPECT_EQ(setup.read("steamKey"), "new-one");
    // Rewrites the whole file, which must neither lose the old credential nor pick up the new one.
    EXPECT_TRUE(setup.write("place", "Paris"));
    EXPECT_FALSE(bytes().contains("new-one"));
    EXPECT_EQ(stored(), (QJsonObject{{"steamKey", "old-clear"}, {"place", "Paris"}}));
  }
  // The unsaved value ended with the first object, so the file's old one is back.
  WidgetSetup nextRun(file(), refusing);
  EXPECT_EQ(nextRun.read("steamKey"), "old-clear");
}

TEST_F(WidgetSetupTest, AnUnwritableFileIsReported) {
  // Uses sources.json as if it were a folder, so the parent of the target does not exist and the
  // write has to fail.
  WidgetSetup setup(file() + "/missing-folder/sources.json", keyring);
  EXPECT_FALSE(setup.write("place", "Wien"));
  EXPECT_EQ(setup.read("place"), "Wien");
}

}  // namespace
