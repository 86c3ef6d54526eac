/*
 * Checks how the language is settled and used: the stored code is read from language.txt, "system"
 * is resolved against the desktop's list, and lookups follow the result. The fixture gives each
 * test an empty data folder and a German desktop, so a test that stores nothing starts with
 * "system" resolving to German. Checks call Tongue again after a change with no reset in between,
 * so a value kept from before would show.
 */
#include "language/tongue.h"

#include "language_fixture.h"
#include "platform/core/files.h"

#include <QFile>

namespace {

using TongueTest = LanguageFixture;

TEST_F(TongueTest, MissingFileReadsAsSystem) {
  EXPECT_EQ(Tongue::code(), "system");
  desktop() = {QStringLiteral("fr-CA")};
  EXPECT_EQ(Tongue::resolved(), "fr");
  EXPECT_EQ(Tongue::t(QStringLiteral("Systemsprache")), "Langue du système");
}

// White space around the id is dropped, but case and spelling must match: "ja" between blanks
// counts, while "EN", "english" and "zh-hans" fall back to "system".
TEST_F(TongueTest, StoredChoiceIsTrimmedAndMatchedExactly) {
  const struct {
    QByteArray stored;
    const char* code;
  } cases[] = {
      {"en\n", "en"},         {" \t ja \r\n", "ja"}, {"EN", "system"},  {"english", "system"},
      {"", "system"},         {"de", "de"},          {"system", "system"}, {"zh-hans", "system"},
      {"\xff\xfe" "en", "system"},  // not UTF-8
  };
  for (const auto& c : cases) {
    store(c.stored);
    EXPECT_EQ(Tongue::code(), c.code) << c.stored.toStdString();
  }
}

// Writing does not check the id, reading does: "klingon" reaches the file as it is, and code()
// then answers "system".
TEST_F(TongueTest, SetCodeStoresTheIdUnchanged) {
  Tongue::setCode(QStringLiteral("pt-BR"));
  EXPECT_EQ(Tongue::code(), "pt-BR");
  EXPECT_EQ(Files::read(Files::mainFile(QStringLiteral("language.txt"))), QByteArray("pt-BR"));
  Tongue::setCode(QStringLiteral("klingon"));
  EXPECT_EQ(Files::read(Files::mainFile(QStringLiteral("language.txt"))), QByteArray("klingon"));
  EXPECT_EQ(Tongue::code(), "system");
}

// No choice is stored, so each row goes through "system". The first nonempty part of the name
// decides, whatever script or region follows: "zh-Hant-TW" becomes "zh-Hans" and "pt-PT" becomes
// "pt-BR". A language that is not offered, an empty name and an empty list all give German.
TEST_F(TongueTest, SystemLanguageResolves) {
  const struct {
    QStringList preferred;
    const char* resolved;
  } cases[] = {
      {{QStringLiteral("fr-CA")}, "fr"},
      {{QStringLiteral("nl-NL"), QStringLiteral("en-US")}, "de"},  // only the first counts
      {{QStringLiteral("en_US")}, "en"},
      {{QStringLiteral("en-GB")}, "en"},
      {{QStringLiteral("zh-Hant-TW")}, "zh-Hans"},
      {{QStringLiteral("zh-Hans-CN")}, "zh-Hans"},
      {{QStringLiteral("pt-PT")}, "pt-BR"},
      {{QStringLiteral("pt")}, "pt-BR"},
      {{QStringLiteral("es-419")}, "es"},
      {{QStringLiteral("pt-BR")}, "pt-BR"},
      {{QStringLiteral("ja")}, "ja"},
      {{QStringLiteral("-ru-RU")}, "ru"},
      {{QStringLiteral("C")}, "de"},
      {{QStringLiteral("")}, "de"},
      {{}, "de"},
  };
  for (const auto& c : cases) {
    desktop() = c.preferred;
    EXPECT_EQ(Tongue::resolved(), c.resolved) << c.preferred.join(QLatin1Char(',')).toStdString();
  }
}

TEST_F(TongueTest, ExplicitChoiceIgnoresTheDesktop) {
  desktop() = {QStringLiteral("fr-FR")};
  store("ar");
  EXPECT_EQ(Tongue::resolved(), "ar");
  store("de");
  EXPECT_EQ(Tongue::resolved(), "de");
}

TEST_F(TongueTest, Lookups) {
  store("de");
  EXPECT_EQ(Tongue::t(QStringLiteral("Beenden")), "Beenden");
  store("en");
  EXPECT_EQ(Tongue::t(QStringLiteral("Beenden")), "Quit");
  // The English comes from the table here, so the second argument goes unused.
  EXPECT_EQ(L(QStringLiteral("Beenden"), QStringLiteral("ignored")), "Quit");
  // Texts without an entry stay German in every language.
  EXPECT_EQ(Tongue::t(QStringLiteral("Seite anlegen")), "Seite anlegen");
  EXPECT_EQ(Tongue::t(QStringLiteral("Support")), "Support");
  store("ja");
  EXPECT_EQ(Tongue::t(QStringLiteral("Sprache")), "言語");
  EXPECT_EQ(Tongue::t(QStringLiteral("Seite anlegen")), "Seite anlegen");
}

TEST_F(TongueTest, ChoiceTakesEffectAtTheNextLookup) {
  store("en");
  EXPECT_EQ(Tongue::t(QStringLiteral("Sprache")), "Language");
  Tongue::setCode(QStringLiteral("ru"));
  EXPECT_EQ(Tongue::t(QStringLiteral("Sprache")), "Язык");
}

// The argument is put in once and not scanned again, so a %@ it brings along stays as it is. Every
// %@ of the pattern itself takes the argument, as in "x und x %s", and a pattern without one drops
// it.
TEST_F(TongueTest, PlaceholderIsReplacedLiterally) {
  store("en");
  EXPECT_EQ(F(QStringLiteral("Koppelcode %@"), QStringLiteral("123456")), "Pairing code 123456");
  EXPECT_EQ(Tongue::t(QStringLiteral("Koppelcode %@"), QStringLiteral("123456")), "Pairing code 123456");
  // Format directives in the argument or an untranslated text mean nothing.
  EXPECT_EQ(F(QStringLiteral("Verbunden mit %@"), QStringLiteral("%s %d %@ %1")), "Connected to %s %d %@ %1");
  EXPECT_EQ(F(QStringLiteral("%@ und %@ %s"), QStringLiteral("x")), "x und x %s");
  EXPECT_EQ(F(QStringLiteral("ohne"), QStringLiteral("x")), "ohne");
  store("de");
  EXPECT_EQ(F(QStringLiteral("Koppelcode %@"), QStringLiteral("------")), "Koppelcode ------");
}

TEST_F(TongueTest, ChoicesAreTheMenuOrder) {
  const auto& choices = Tongue::choices();
  // Guards the loop, since ids holds exactly 14 entries.
  ASSERT_EQ(choices.size(), 14u);
  const char* ids[] = {"system", "de", "en", "zh-Hans", "hi", "es", "fr",
                       "ar",     "bn", "pt-BR", "ru",    "ur", "id", "ja"};
  for (std::size_t i = 0; i < choices.size(); ++i) EXPECT_EQ(choices[i].id, ids[i]);
  EXPECT_EQ(choices[1].name, "Deutsch");
  EXPECT_EQ(choices[13].name, "日本語");
}

}  // namespace
