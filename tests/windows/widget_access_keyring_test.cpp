// The Steam setup through the real settings and GNOME Keyring: the test's own
// daemon on a bus of the test's own, whose prompts gcr's mock prompter
// answers, under a service name of each test's own.
#include "platform/core/files.h"
#include "platform/core/main_queue.h"
#include "platform/secret/credentials.h"
#include "tests/fakes/test_bus.h"
#include "tests/language/language_fixture.h"
#include "tests/widgets/keyring_fixture.h"
#include "tests/windows/scripted_prompter.h"
#include "widgets/widget_setup.h"
#include "windows/widget_access.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

// Before main: libsecret finds the test's keyring and nothing of the desktop's.
PrivateSession session;

class WidgetAccessKeyring : public LanguageFixture {
protected:
  static void SetUpTestSuite() { PromptedKeyring::start(session.bus.address()); }
  static void TearDownTestSuite() { PromptedKeyring::stop(); }

  void SetUp() override {
    LanguageFixture::SetUp();
    if (!PromptedKeyring::up()) GTEST_SKIP() << "needs GNOME Keyring and gcr's mock prompter";
    store("de");
  }
  void TearDown() override {
    keyring_->store(QStringLiteral("steamKey"), QString());
    LanguageFixture::TearDown();
  }

  std::shared_ptr<Credentials> keyring_ =
      std::make_shared<Credentials>(QStringLiteral("zantovel-test-") + QUuid::createUuid().toString(QUuid::Id128));
};

TEST_F(WidgetAccessKeyring, TheSteamKeyGoesToTheKeyringAndNeverIntoTheFile) {
  const QString file = Files::mainFile(QStringLiteral("sources.json"));
  WidgetSetup setup(file, keyring_);
  ScriptedPrompter prompter;
  prompter.answers.push_back(QStringList{QStringLiteral(" 0123ABCD "), QStringLiteral("anna")});
  const WidgetAccess::Hands hands = WidgetAccess::hands(prompter, setup);

  ASSERT_TRUE(WidgetAccess::prepare(QStringLiteral("steam"), hands));
  EXPECT_EQ(keyring_->find(QStringLiteral("steamKey")), QStringLiteral("0123ABCD"));
  const QByteArray written = Files::read(file).value_or(QByteArray());
  const QJsonObject stored = QJsonDocument::fromJson(written).object();
  EXPECT_EQ(stored.value(QLatin1String("steamId")).toString(), QStringLiteral("anna"));
  EXPECT_FALSE(stored.contains(QLatin1String("steamKey")));
  EXPECT_FALSE(written.contains("0123ABCD"));

  // The next setup shows the stored key again, read from the keyring.
  prompter.answers.push_back(std::nullopt);
  EXPECT_FALSE(WidgetAccess::prepare(QStringLiteral("steam-library"), hands));
  ASSERT_EQ(prompter.forms.size(), 2u);
  EXPECT_EQ(prompter.forms[1].fields[0].value, QStringLiteral("0123ABCD"));
}

// A locked key: the form waits for the keyring's prompt and then shows the
// key, and meanwhile the main thread serves the phones' actions.
TEST_F(WidgetAccessKeyring, ThePhonesAreAnsweredWhileTheFormsPromptIsUp) {
  ASSERT_TRUE(keyring_->store(QStringLiteral("steamKey"), QStringLiteral("K-form")));
  ASSERT_TRUE(PromptedKeyring::lockDefault());
  MockPrompter& keyringPrompter = PromptedKeyring::prompter();
  // Far longer than the main thread takes to run a task.
  keyringPrompter.delay(10000);
  keyringPrompter.expectPassword(PromptedKeyring::kPassword.constData(), nullptr);
  WidgetSetup setup(Files::mainFile(QStringLiteral("sources.json")), keyring_);
  ScriptedPrompter forms;
  forms.answers.push_back(std::nullopt);

  std::atomic<bool> served = false;
  std::atomic<bool> posted = false;
  std::thread phone([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(keyringPrompter.prompting() && !keyringPrompter.expecting())) {
      if (std::chrono::steady_clock::now() > until) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    posted = true;
    Main::async([&] { served = forms.forms.empty() && keyringPrompter.prompting(); });
  });
  EXPECT_FALSE(WidgetAccess::prepare(QStringLiteral("steam"), WidgetAccess::hands(forms, setup)));
  phone.join();
  keyringPrompter.delay(0);
  EXPECT_TRUE(posted) << "no prompt came";
  EXPECT_TRUE(served) << "the phone's action waited for the prompt";
  ASSERT_EQ(forms.forms.size(), 1u);
  EXPECT_EQ(forms.forms[0].fields[0].value, QStringLiteral("K-form"));
  EXPECT_FALSE(keyringPrompter.expecting());
}

}  // namespace
