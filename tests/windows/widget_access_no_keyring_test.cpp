#include "platform/secret/credentials.h"
#include "tests/fakes/without_secret_service.h"
#include "tests/language/language_fixture.h"
#include "tests/windows/scripted_prompter.h"
#include "widgets/widget_setup.h"
#include "windows/widget_access.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A desktop without a Secret Service: the real settings and the real store.
class WidgetAccessNoKeyring : public WithoutSecretService<LanguageFixture> {};

TEST_F(WidgetAccessNoKeyring, TheSteamFormSaysWhyTheBoxUnticks) {
  ASSERT_FALSE(bus->address().isEmpty());
  store("de");
  QTemporaryDir dir;
  WidgetSetup setup(dir.filePath("sources.json"), std::make_shared<Credentials>());
  ScriptedPrompter prompter;
  prompter.answers = {QStringList{"0123ABCD", "anna"}, std::nullopt};
  const WidgetAccess::Hands hands{prompter,
                                  [&](const QString& key) { return setup.read(key); },
                                  [&](const QString& key, const QString& value) { return setup.write(key, value); },
                                  {},
                                  {}};
  EXPECT_FALSE(WidgetAccess::prepare(QStringLiteral("steam-activity"), hands));
  ASSERT_EQ(prompter.forms.size(), 2u);
  EXPECT_EQ(prompter.forms[0].info, "");
  EXPECT_EQ(prompter.forms[1].info, QString::fromUtf8("Kein Schlüsselbund erreichbar: Zugangsdaten brauchen einen "
                                                      "Secret Service wie GNOME Keyring oder KWallet."));
  // The form comes back with what was typed, the profile that was never
  // stored as well as the key, which lasts for this run.
  EXPECT_EQ(prompter.forms[1].fields[0].value, "0123ABCD");
  EXPECT_EQ(prompter.forms[1].fields[1].value, "anna");
}

}  // namespace
