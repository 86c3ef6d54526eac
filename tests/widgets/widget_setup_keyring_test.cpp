// A locked item in the real GNOME Keyring: the test's own daemon on a session
// bus of the test's own, whose prompts gcr's mock prompter answers. The
// collection is locked through the Secret Service; the prompts the program
// brings up are counted by the answers the mock prompter used (one a prompt).
#include "widgets/widget_setup.h"

#include "platform/core/serial_queue.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/spin.h"
#include "tests/widgets/keyring_fixture.h"
#include "tests/widgets/setup_fixture.h"

#include <QUuid>

#include <atomic>
#include <future>
#include <thread>

namespace {

// Before main: the test's own bus is this program's session bus, where
// libsecret finds the test's keyring and nothing of the desktop's.
PrivateSession session;

using Unlock = Credentials::Unlock;

class KeyringUnlockTest : public SetupFixture {
protected:
  static void SetUpTestSuite() { PromptedKeyring::start(session.bus.address()); }
  static void TearDownTestSuite() { PromptedKeyring::stop(); }

  void SetUp() override {
    SetupFixture::SetUp();
    if (!PromptedKeyring::up()) GTEST_SKIP() << "needs GNOME Keyring and gcr's mock prompter";
    keyring = std::make_shared<Credentials>("ZantovelTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
  }
  void TearDown() override {
    if (!keyring) return;
    for (const char* account : {"steamKey", "discordSecret", "discordToken"}) keyring->store(account, {});
  }

  static MockPrompter& prompter() { return PromptedKeyring::prompter(); }

  // The outcome of an ask, once it came.
  static Unlock asked(WidgetSetup& setup, const QString& key) {
    std::promise<Unlock> outcome;
    std::future<Unlock> answered = outcome.get_future();
    setup.unlock(key, [&outcome](Unlock u) { outcome.set_value(u); });
    return answered.get();
  }

  std::shared_ptr<Credentials> keyring;
};

// Nothing asks before a phone does: neither the board's reads nor the move of
// an old clear-text secret, which waits while storing would ask. Once a phone
// listens, the board's ask brings up the service's prompt, and the board
// loads again once it opened.
TEST_F(KeyringUnlockTest, NoPromptBeforeAPhoneAsksThenOneOpensTheItem) {
  ASSERT_TRUE(keyring->store("steamKey", "K-7f3a"));
  ASSERT_TRUE(PromptedKeyring::lockDefault());
  EXPECT_EQ(keyring->find("steamKey"), std::nullopt);
  EXPECT_TRUE(keyring->locked("steamKey"));
  EXPECT_FALSE(keyring->locked("discordSecret"));
  EXPECT_TRUE(keyring->storeAsks());

  put(R"({"discordSecret": "s-clear"})");
  prompter().expectPassword(PromptedKeyring::kPassword.constData(), nullptr);
  WidgetSetup setup(file(), keyring);
  std::atomic<int> reloads = 0;
  setup.whenUnlocked([&reloads] { ++reloads; });
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_TRUE(bytes().contains("s-clear"));
  // Read on a queue, as the board feed reads it.
  SerialQueue board(QStringLiteral("zantovel.board"));
  EXPECT_EQ(board.sync([&] { return setup.readForBoard("steamKey"); }), QString());
  EXPECT_EQ(board.sync([&] { return setup.readForBoard("discordSecret"); }), QStringLiteral("s-clear"));
  EXPECT_TRUE(prompter().expecting()) << "a prompt came before a phone asked";

  setup.phones(true);
  ASSERT_TRUE(spinUntil([&] { return reloads == 1; }, 60));
  EXPECT_FALSE(prompter().expecting());
  EXPECT_EQ(board.sync([&] { return setup.readForBoard("steamKey"); }), QStringLiteral("K-7f3a"));
  EXPECT_FALSE(keyring->locked("steamKey"));
  // The store is open now: the next move takes the clear copy out of the file.
  EXPECT_TRUE(setup.moveClearCredentials(30));
  EXPECT_FALSE(bytes().contains("s-clear"));
  EXPECT_EQ(keyring->find("discordSecret"), QStringLiteral("s-clear"));
}

// While the board's prompt is up, the form's ask, an ask for another
// credential, a write and the move wait for it or share it: one prompt in all.
TEST_F(KeyringUnlockTest, NeverTwoPromptsAtOnce) {
  ASSERT_TRUE(keyring->store("steamKey", "K-2"));
  ASSERT_TRUE(PromptedKeyring::lockDefault());
  put(R"({"discordSecret": "s-old"})");
  prompter().delay(300);
  prompter().expectPassword(PromptedKeyring::kPassword.constData(), nullptr);
  prompter().expectPassword(PromptedKeyring::kPassword.constData(), nullptr);
  WidgetSetup setup(file(), keyring);
  setup.phones(true);
  EXPECT_EQ(setup.readForBoard("steamKey"), QString());
  std::promise<Unlock> form, other;
  setup.unlock("steamKey", [&form](Unlock u) { form.set_value(u); });
  setup.unlock("discordSecret", [&other](Unlock u) { other.set_value(u); });
  std::thread writer([&setup] { EXPECT_TRUE(setup.write("discordToken", "tok-2")); });
  std::thread mover([&setup] { EXPECT_TRUE(setup.moveClearCredentials(60)); });
  EXPECT_EQ(form.get_future().get(), Unlock::opened);
  EXPECT_EQ(other.get_future().get(), Unlock::opened);
  writer.join();
  mover.join();
  prompter().delay(0);
  EXPECT_TRUE(prompter().expecting()) << "a second prompt came";
  EXPECT_EQ(setup.read("steamKey"), QStringLiteral("K-2"));
  EXPECT_EQ(setup.read("discordToken"), QStringLiteral("tok-2"));
  // Clear the unused answer for the tests after this one.
  EXPECT_EQ(keyring->unlock("steamKey"), Unlock::opened);
  ASSERT_TRUE(PromptedKeyring::lockDefault());
  EXPECT_EQ(keyring->unlock("steamKey"), Unlock::opened);
  EXPECT_FALSE(prompter().expecting());
}

TEST_F(KeyringUnlockTest, ARefusedUnlockLeavesTheItemInTheStoreAndIsNotAskedAgain) {
  ASSERT_TRUE(keyring->store("discordToken", "tok-1"));
  ASSERT_TRUE(PromptedKeyring::lockDefault());
  prompter().expectCancel();
  WidgetSetup setup(file(), keyring);
  setup.phones(true);
  EXPECT_EQ(setup.readForBoard("discordToken"), QString());
  EXPECT_EQ(asked(setup, "discordToken"), Unlock::refused);
  EXPECT_FALSE(prompter().expecting());

  // Refused once: not asked again in this run, by the board or a form.
  prompter().expectPassword(PromptedKeyring::kPassword.constData(), nullptr);
  EXPECT_EQ(setup.readForBoard("discordToken"), QString());
  EXPECT_EQ(asked(setup, "discordToken"), Unlock::refused);
  EXPECT_TRUE(prompter().expecting()) << "a second prompt came after the refusal";
  EXPECT_TRUE(keyring->locked("discordToken"));

  EXPECT_EQ(keyring->unlock("discordToken"), Unlock::opened);
  EXPECT_FALSE(prompter().expecting());
  EXPECT_EQ(keyring->find("discordToken"), QStringLiteral("tok-1"));
}

// A store that leaves the bus while its prompt is up did not refuse: the next
// ask brings up a prompt again.
TEST_F(KeyringUnlockTest, AStoreGoneDuringItsPromptIsNoRefusal) {
  ASSERT_TRUE(keyring->store("steamKey", "K-3"));
  ASSERT_TRUE(PromptedKeyring::lockDefault());
  // Up long enough for the store to be stopped under it.
  prompter().delay(120000);
  prompter().expectPassword(PromptedKeyring::kPassword.constData(), nullptr);
  WidgetSetup setup(file(), keyring);
  std::promise<Unlock> first;
  setup.unlock("steamKey", [&first](Unlock u) { first.set_value(u); });
  // The prompt took its answer: it asks for the password now.
  ASSERT_TRUE(spinUntil([&] { return prompter().prompting() != 0 && !prompter().expecting(); }, 60));
  PromptedKeyring::stop();
  EXPECT_EQ(first.get_future().get(), Unlock::failed);
  prompter().delay(0);

  PromptedKeyring::start(session.bus.address(), false);
  ASSERT_TRUE(PromptedKeyring::up());
  ASSERT_TRUE(spinUntil([&] { return keyring->locked("steamKey"); }, 30));
  prompter().expectPassword(PromptedKeyring::kPassword.constData(), nullptr);
  EXPECT_EQ(asked(setup, "steamKey"), Unlock::opened);
  EXPECT_FALSE(prompter().expecting());
  EXPECT_FALSE(keyring->locked("steamKey"));
}

}  // namespace
