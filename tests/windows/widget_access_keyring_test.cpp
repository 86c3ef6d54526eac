#include "platform/secret/credentials.h"
#include "platform/core/files.h"
#include "tests/language/language_fixture.h"
#include "tests/windows/scripted_prompter.h"
#include "widgets/widget_setup.h"
#include "windows/widget_access.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The Steam setup through the real settings and the desktop's keyring, under a
// service name of this test's own so that parallel runs never meet.
class WidgetAccessKeyring : public LanguageFixture {
protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) GTEST_SKIP() << "needs the test desktop";
    store("de");
  }
  void TearDown() override {
    if (keyring_) keyring_->store(QStringLiteral("steamKey"), QString());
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
  const WidgetAccess::Hands hands{prompter,
                                  [&](const QString& key) { return setup.read(key); },
                                  [&](const QString& key, const QString& value) { return setup.write(key, value); },
                                  {},
                                  {}};
  if (!keyring_->store(QStringLiteral("probe"), QStringLiteral("x"))) GTEST_SKIP() << "the keyring does not answer";
  keyring_->store(QStringLiteral("probe"), QString());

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

}  // namespace
