#include "widgets/widget_setup.h"

#include "tests/widgets/setup_fixture.h"

#include <QUuid>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <semaphore>
#include <thread>
#include <optional>

namespace {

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
    for (const QString& account : kCredentials) keyring->store(account, {});
  }

  std::shared_ptr<Credentials> keyring;
};

struct FileCase {
  const char* name;
  std::optional<QByteArray> file;
  QString place;
  QJsonObject afterWrite;  // the file once "folder" is written
};

TEST_F(WidgetSetupTest, FilesReadAndRewritten) {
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
  EXPECT_EQ(setup.read("steamKey"), "K-123-clear");
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_FALSE(bytes().contains("K-123-clear"));
  EXPECT_FALSE(bytes().contains("steamKey"));
  EXPECT_EQ(stored(), (QJsonObject{{"place", "Oslo"}}));
  EXPECT_EQ(setup.read("steamKey"), "K-123-clear");
  EXPECT_EQ(keyring->find("steamKey"), "K-123-clear");

  EXPECT_TRUE(setup.write("steamKey", "K-456"));
  EXPECT_EQ(setup.read("steamKey"), "K-456");
  EXPECT_FALSE(bytes().contains("K-456"));
}

TEST_F(WidgetSetupTest, CredentialsNeverReachTheFile) {
  {
    WidgetSetup setup(file(), keyring);
    EXPECT_TRUE(setup.write("discordSecret", "s&e=c+r"));
    EXPECT_TRUE(setup.write("discordToken", "tok-1"));
    EXPECT_TRUE(setup.write("steamKey", "ABCDEF"));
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
  EXPECT_EQ(keyring->find("discordToken"), std::nullopt);
}

TEST_F(WidgetSetupTest, AStoredItemWinsOverAnOldClearTextCopy) {
  ASSERT_TRUE(keyring->store("steamKey", "newer"));
  put(R"({"steamKey": "older"})");
  WidgetSetup setup(file(), keyring);
  EXPECT_EQ(setup.read("steamKey"), "newer");
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_EQ(setup.read("steamKey"), "newer");
  EXPECT_FALSE(bytes().contains("older"));
}

TEST_F(WidgetSetupTest, ARefusedCredentialLastsForThisRunOnly) {
  auto refusing = std::make_shared<MemoryCredentials>();
  refusing->refuse = true;
  put(R"({"steamKey": "old-clear", "place": "Rom"})");
  {
    WidgetSetup setup(file(), refusing);
    EXPECT_TRUE(setup.moveClearCredentials(30));
    EXPECT_EQ(setup.read("steamKey"), "old-clear");
    EXPECT_FALSE(setup.write("steamKey", "new-one"));
    EXPECT_EQ(setup.read("steamKey"), "new-one");
    EXPECT_TRUE(setup.write("place", "Paris"));
    EXPECT_FALSE(bytes().contains("new-one"));
    EXPECT_EQ(stored(), (QJsonObject{{"steamKey", "old-clear"}, {"place", "Paris"}}));
  }
  WidgetSetup nextRun(file(), refusing);
  EXPECT_EQ(nextRun.read("steamKey"), "old-clear");
}

using Unlock = Credentials::Unlock;

// The outcome of an ask, once it came.
Unlock asked(WidgetSetup& setup, const QString& key) {
  std::promise<Unlock> outcome;
  std::future<Unlock> answered = outcome.get_future();
  setup.unlock(key, [&outcome](Unlock u) { outcome.set_value(u); });
  return answered.get();
}

// The board asks for a locked credential only while a phone listens; its
// first prompt is the one every asker shares. Only the user's refusal stops
// further prompts: a store that failed to ask is asked again.
TEST_F(WidgetSetupTest, TheBoardAsksForALockedCredentialOnlyWhileAPhoneListens) {
  struct Case {
    const char* name;
    Unlock answer;
    QString then;
  };
  for (const Case& c : {Case{"opened", Unlock::opened, "K-locked"}, Case{"refused", Unlock::refused, ""},
                        Case{"failed", Unlock::failed, ""}}) {
    SCOPED_TRACE(c.name);
    auto store = std::make_shared<MemoryCredentials>();
    ASSERT_TRUE(store->store("steamKey", "K-locked"));
    store->lockItem("steamKey");
    std::binary_semaphore up{0}, answer{0};
    std::atomic<bool> first = true;
    store->onUnlock = [&] {
      if (first.exchange(false)) {
        up.release();
        answer.acquire();
      }
      return c.answer;
    };
    WidgetSetup setup(file(), store);
    std::atomic<int> reloads = 0;
    setup.whenUnlocked([&reloads] { ++reloads; });
    EXPECT_EQ(setup.readForBoard("steamKey"), "");
    EXPECT_EQ(setup.readForBoard("discordSecret"), "");  // no item: nothing to unlock
    EXPECT_EQ(setup.read("steamKey"), "");
    EXPECT_EQ(store->unlocks(), 0) << "no phone listens";

    setup.phones(true);
    ASSERT_TRUE(up.try_acquire_for(std::chrono::seconds(30)));
    std::promise<Unlock> form;
    setup.unlock("steamKey", [&form](Unlock u) { form.set_value(u); });
    answer.release();
    EXPECT_EQ(form.get_future().get(), c.answer);
    EXPECT_EQ(store->unlocks(), 1) << "the form shared the board's prompt";
    EXPECT_EQ(reloads, c.answer == Unlock::opened ? 1 : 0);

    EXPECT_EQ(setup.readForBoard("steamKey"), c.then);
    EXPECT_EQ(asked(setup, "steamKey"), c.answer);
    if (c.answer == Unlock::failed)
      EXPECT_GE(store->unlocks(), 2) << "asked again";
    else
      EXPECT_EQ(store->unlocks(), 1) << "no second prompt";
  }
}

// One prompt at a time over every path: while the board's prompt is up, the
// form's ask joins it, an ask for another credential, a write and the move
// of an old clear-text secret wait for their turn, and the move never brings
// up a prompt of its own.
TEST_F(WidgetSetupTest, OnePromptAtATimeOverEveryPath) {
  put(R"({"discordSecret": "s-clear"})");
  auto store = std::make_shared<MemoryCredentials>();
  ASSERT_TRUE(store->store("steamKey", "K-1"));
  store->lockItem("steamKey");
  store->asks = true;
  std::binary_semaphore up{0}, answer{0};
  store->onUnlock = [&] {
    up.release();
    answer.acquire();
    return Unlock::opened;
  };
  std::atomic<int> stores = 0;
  store->onStore = [&stores] { ++stores; };
  WidgetSetup setup(file(), store);
  setup.phones(true);
  EXPECT_EQ(setup.readForBoard("steamKey"), "");
  ASSERT_TRUE(up.try_acquire_for(std::chrono::seconds(30)));

  std::promise<Unlock> form, other;
  setup.unlock("steamKey", [&form](Unlock u) { form.set_value(u); });
  setup.unlock("discordToken", [&other](Unlock u) { other.set_value(u); });
  std::thread writer([&setup] { EXPECT_TRUE(setup.write("discordToken", "tok")); });
  EXPECT_FALSE(setup.moveClearCredentials(0.2));
  EXPECT_EQ(setup.read("discordSecret"), "s-clear");
  EXPECT_EQ(stores, 0);
  answer.release();
  EXPECT_EQ(form.get_future().get(), Unlock::opened);
  EXPECT_EQ(other.get_future().get(), Unlock::opened);
  writer.join();
  EXPECT_EQ(store->unlocks(), 1);
  EXPECT_EQ(store->most(), 1);
  EXPECT_EQ(setup.read("steamKey"), "K-1");

  // While storing would ask, the move leaves the clear copy; then it moves it.
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_TRUE(bytes().contains("s-clear"));
  store->asks = false;
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_FALSE(bytes().contains("s-clear"));
  EXPECT_EQ(store->find("discordSecret"), "s-clear");
  EXPECT_EQ(store->unlocks(), 1);
}

TEST_F(WidgetSetupTest, AnUnwritableFileIsReported) {
  WidgetSetup setup(file() + "/missing-folder/sources.json", keyring);
  EXPECT_FALSE(setup.write("place", "Wien"));
  EXPECT_EQ(setup.read("place"), "Wien");
}

}  // namespace
