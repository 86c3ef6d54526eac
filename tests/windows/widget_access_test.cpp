/*
 * Checks how WidgetAccess::prepare collects what a widget kind needs before it may be placed: a
 * form, a folder, a started capture or nothing. Each test scripts the user's answers in a
 * ScriptedPrompter and passes prepare callbacks over a store in memory. It then compares the
 * result with the stored values, the forms shown and the callbacks run. Writes can be made to fail
 * key by key, which separates a refused credential from an ordinary setting that could not be
 * saved.
 */
#include "tests/language/language_fixture.h"
#include "tests/windows/scripted_prompter.h"
#include "windows/widget_access.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using Store = std::map<QString, QString>;

// Settings in memory; a refused key is a credential the protected store would not take.
struct MapStore {
  Store values;
  std::set<QString> refused;
  // Runs of the connect callback; the cases expect one only after both Discord values are stored.
  int kicks = 0;
  // Runs of the callback that starts the capture, expected for spectrum alone.
  int bars = 0;

  // The callbacks capture this, so the MapStore must outlive the returned hands and stay where it
  // is. They look at refused on each call, so a test can change it between two writes.
  WidgetAccess::Hands hands(Prompter& prompter) {
    return {prompter,
            [this](const QString& key) { return values.count(key) ? values.at(key) : QString(); },
            [this](const QString& key, const QString& value) {
              // A refused write leaves any earlier value of the key as it was.
              if (refused.count(key)) return false;
              values[key] = value;
              return true;
            },
            [this] { ++kicks; },
            [this] { ++bars; }};
  }
};

void expectField(const FormField& field, const char* label, const char* value, bool secret) {
  EXPECT_EQ(field.label, label);
  EXPECT_EQ(field.value, value);
  EXPECT_EQ(field.secret, secret);
}

class WidgetAccessTest : public LanguageFixture {
protected:
  void SetUp() override {
    LanguageFixture::SetUp();
    // Form texts follow the stored language, so each test starts in German and switches with
    // store("en") where it needs English.
    store("de");
  }
};

// Each case runs prepare once on a fresh store. Only one answer is queued, so where two forms are
// expected the second goes unanswered and counts as cancelled. The whole map is compared, which
// also catches a key that should not have been written.
TEST_F(WidgetAccessTest, EachKindAsksForItsSettingAndPlacesOnlyWhenItIsStored) {
  using Answer = std::optional<QStringList>;
  struct Case {
    const char* what;
    const char* kind;
    Store before;
    Answer answer;
    std::set<QString> refused;
    bool placed;
    Store after;
    std::size_t forms;
    int kicks;
    int bars;
  };
  const Store steamSet{{"steamKey", "k"}, {"steamId", "anna"}};
  // The two refusals pin the order of writes. Discord stores its id first, so a refused secret
  // leaves {discordId: 123} behind. Steam stores its key first, so a refused key ends the attempt
  // before steamId is written and the store stays empty. Both show the form a second time, hence 2
  // forms.
  const Case cases[] = {
      {"a stored place is offered and saved again", "sun", {{"place", "Berlin"}}, QStringList{"Berlin"}, {}, true,
       {{"place", "Berlin"}}, 1, 0, 0},
      {"a new place is trimmed", "weather", {}, QStringList{"  Köln \n"}, {}, true, {{"place", "Köln"}}, 1, 0, 0},
      {"spaces only count as empty", "weather", {{"place", "Berlin"}}, QStringList{"   "}, {}, false,
       {{"place", "Berlin"}}, 1, 0, 0},
      {"cancel", "sun", {}, std::nullopt, {}, false, {}, 1, 0, 0},
      {"discord saved and asked to connect", "discord", {}, QStringList{"123", "geheim"}, {}, true,
       {{"discordId", "123"}, {"discordSecret", "geheim"}}, 1, 1, 0},
      {"one empty field discards both", "discord", {}, QStringList{"123", ""}, {}, false, {}, 1, 0, 0},
      {"discord cancelled", "discord", {}, std::nullopt, {}, false, {}, 1, 0, 0},
      {"a refused secret places nothing and does not connect", "discord", {}, QStringList{"123", "geheim"},
       {"discordSecret"}, false, {{"discordId", "123"}}, 2, 0, 0},
      {"steam library asks like steam", "steam-library", {}, QStringList{"key", "anna"}, {}, true,
       {{"steamKey", "key"}, {"steamId", "anna"}}, 1, 0, 0},
      {"steam activity", "steam-activity", steamSet, QStringList{"k", "bob"}, {}, true,
       {{"steamKey", "k"}, {"steamId", "bob"}}, 1, 0, 0},
      {"a refused steam key stores nothing more", "steam", {}, QStringList{"key", "anna"}, {"steamKey"}, false, {}, 2,
       0, 0},
      {"steam with an empty profile", "steam", steamSet, QStringList{"k", " "}, {}, false, steamSet, 1, 0, 0},
      {"spectrum starts the capture without a dialog", "spectrum", {}, std::nullopt, {}, true, {}, 0, 0, 1},
      {"clock needs nothing", "clock", {}, std::nullopt, {}, true, {}, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedPrompter prompter;
    // Kinds that show no form, such as clock, leave this answer unused.
    prompter.answers.push_back(c.answer);
    MapStore setup{c.before, c.refused};
    EXPECT_EQ(WidgetAccess::prepare(QString::fromUtf8(c.kind), setup.hands(prompter)), c.placed);
    EXPECT_EQ(setup.values, c.after);
    EXPECT_EQ(prompter.forms.size(), c.forms);
    EXPECT_EQ(prompter.folders, 0);
    EXPECT_EQ(setup.kicks, c.kicks);
    EXPECT_EQ(setup.bars, c.bars);
  }
}

TEST_F(WidgetAccessTest, ARefusedCredentialBringsTheFormBackNamingTheMissingKeyring) {
  const QString line = "Kein Schlüsselbund erreichbar: Zugangsdaten brauchen einen Secret Service wie GNOME Keyring "
                       "oder KWallet.";
  struct Case {
    const char* kind;
    QString refused;
    QString info;  // of the second form
  };
  const Case cases[] = {
      {"steam", "steamKey", line},
      {"discord", "discordSecret",
       line + "\nDie Discord-App muss auf diesem Rechner laufen. Nach dem Speichern erscheint dort die Freigabe."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    ScriptedPrompter prompter;
    // Refused, saved again once the keyring runs, then stored.
    prompter.answers = {QStringList{"1", "2"}, QStringList{"1", "2"}};
    MapStore setup{{}, {c.refused}};
    WidgetAccess::Hands hands = setup.hands(prompter);
    // Kept as a copy because hands.write is replaced next; calling hands.write from inside the new
    // function would recurse without end.
    const auto write = hands.write;
    hands.write = [&](const QString& key, const QString& value) {
      // At the first form the count is 1 and the refusal stands. At the second it is 2, so the
      // refusal is lifted just before the write and the same answers are now stored.
      if (prompter.forms.size() == 2) setup.refused.clear();
      return write(key, value);
    };
    EXPECT_TRUE(WidgetAccess::prepare(c.kind, hands));
    ASSERT_EQ(prompter.forms.size(), 2u);
    EXPECT_EQ(prompter.forms[1].title, prompter.forms[0].title);
    EXPECT_EQ(prompter.forms[1].info, c.info);
  }
  // Cancelled at the second form: not placed.
  ScriptedPrompter prompter;
  prompter.answers = {QStringList{"k", "anna"}};
  MapStore setup{{}, {"steamKey"}};
  store("en");
  EXPECT_FALSE(WidgetAccess::prepare("steam", setup.hands(prompter)));
  ASSERT_EQ(prompter.forms.size(), 2u);
  EXPECT_EQ(prompter.forms[1].info, "No keyring reachable: sign-in data needs a Secret Service such as GNOME Keyring or "
                                    "KWallet.");
  // A setting that is no credential and fails (the file) says nothing of keyrings.
  ScriptedPrompter quiet;
  quiet.answers = {QStringList{"1", "2"}};
  MapStore noFile{{}, {"discordId"}};
  EXPECT_FALSE(WidgetAccess::prepare("discord", noFile.hands(quiet)));
  EXPECT_EQ(quiet.forms.size(), 1u);
}

TEST_F(WidgetAccessTest, TheFormsShowTheirTitlesLabelsStoredValuesAndSecrets) {
  ScriptedPrompter prompter;
  MapStore setup{{{"place", "Berlin"}, {"discordId", "123"}, {"discordSecret", "s"}, {"steamKey", "k"}, {"steamId", "a"}}, {}};
  // No answers are queued, so each form counts as cancelled and the store keeps its values for the
  // next kind. The results are ignored; only the recorded forms matter, in the order of this list.
  for (const char* kind : {"sun", "discord", "steam"}) WidgetAccess::prepare(kind, setup.hands(prompter));
  ASSERT_EQ(prompter.forms.size(), 3u);

  const auto& place = prompter.forms[0];
  EXPECT_EQ(place.title, "Ort für Wetter und Sonne");
  EXPECT_EQ(place.info, "");
  ASSERT_EQ(place.fields.size(), 1u);
  expectField(place.fields[0], "Stadt", "Berlin", false);

  const auto& discord = prompter.forms[1];
  EXPECT_EQ(discord.title, "Discord Anmeldung");
  EXPECT_TRUE(discord.info.startsWith("Die Discord-App muss auf diesem Rechner laufen."));
  ASSERT_EQ(discord.fields.size(), 2u);
  expectField(discord.fields[0], "Client-ID", "123", false);
  expectField(discord.fields[1], "Client-Geheimnis", "s", true);

  const auto& steam = prompter.forms[2];
  EXPECT_EQ(steam.title, "Steam Anmeldung");
  EXPECT_EQ(steam.info, "");
  ASSERT_EQ(steam.fields.size(), 2u);
  expectField(steam.fields[0], "Steam-Schlüssel", "k", true);
  expectField(steam.fields[1], "Steam-Profil oder SteamID", "a", false);

  // The same store and prompter go on in English, which shows that texts are looked up when
  // prepare runs. Weather also shares its form with sun.
  store("en");
  WidgetAccess::prepare("weather", setup.hands(prompter));
  EXPECT_EQ(prompter.forms.back().title, "Place for weather and sun");
  EXPECT_EQ(prompter.forms.back().fields[0].label, "City");
}

TEST_F(WidgetAccessTest, ThePhotoFrameStoresTheChosenFolder) {
  struct Case {
    std::optional<QString> chosen;
    bool placed;
    Store after;
  };
  const Case cases[] = {{"/home/anna/Bilder", true, {{"folder", "/home/anna/Bilder"}}},
                        {std::nullopt, false, {{"folder", "/alt"}}},
                        {"", false, {{"folder", "/alt"}}}};
  for (const Case& c : cases) {
    ScriptedPrompter prompter;
    prompter.chosenFolder = c.chosen;
    MapStore setup{{{"folder", "/alt"}}, {}};
    EXPECT_EQ(WidgetAccess::prepare("photos", setup.hands(prompter)), c.placed);
    EXPECT_EQ(setup.values, c.after);
    // One request even when it yields no folder: unlike a refused credential, a cancelled choice
    // is not asked for again.
    EXPECT_EQ(prompter.folders, 1);
    EXPECT_TRUE(prompter.forms.empty());
  }
}

}  // namespace
