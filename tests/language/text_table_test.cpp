/*
 * Checks the translation table itself, then lookups through it. The first tests walk the rows for
 * gaps, empty texts, uneven placeholders and doubled keys and compare the column names with the
 * choices offered; the later ones store a language and ask Tongue for the texts.
 */
#include "language/text_table.h"
#include "language/tongue.h"

#include "language_fixture.h"

#include <QSet>
#include <QString>

#include <cstring>

namespace {

int placeholders(const char* text) {
  return static_cast<int>(QString::fromUtf8(text).count(QStringLiteral("%@")));
}

TEST(TextTableTest, EveryRowCarriesTwelveLanguagesWithTheKeysPlaceholders) {
  const auto rows = TextTable::rows();
  EXPECT_EQ(rows.size(), 74u);
  QSet<QString> keys;
  for (const auto& row : rows) {
    ASSERT_NE(row.german, nullptr);
    keys.insert(QString::fromUtf8(row.german));
    for (std::size_t i = 0; i < TextTable::kLanguageCount; ++i) {
      const char* language = TextTable::kLanguages[i];
      // An assertion, because strlen() on a null pointer is undefined.
      ASSERT_NE(row.texts[i], nullptr) << row.german << " " << language;
      EXPECT_GT(std::strlen(row.texts[i]), 0u) << row.german << " " << language;
      EXPECT_EQ(placeholders(row.texts[i]), placeholders(row.german)) << row.german << " " << language;
    }
  }
  // The set folds equal keys into one, so 73 keys from 74 rows would mean that one German text
  // stands twice.
  EXPECT_EQ(keys.size(), static_cast<qsizetype>(rows.size())) << "a German key appears twice";
}

TEST(TextTableTest, TextsThatStayGermanHaveNoRow) {
  const char* german[] = {"Seite anlegen", "Auf die Seite", "Seite löschen", "Seiten", "Symbol",
                          "Name der Seite", "Name des Buttons", "Programmbild",
                          "Hier klicken und die Tasten drücken.", "Jetzt die Tasten drücken.",
                          "Symbol wählen", "Symbole", "Suchen: hammer, play, ordner, bauen …",
                          "Support", "Leertaste", "Löschen", "Entf", "esc", "Discord"};
  // EXPECT_STRNE compares the characters, not the addresses of the two literals.
  for (const auto& row : TextTable::rows())
    for (const char* text : german) EXPECT_STRNE(row.german, text);
}

TEST(TextTableTest, LanguagesAreTheSupportedOnesWithoutGerman) {
  QSet<QString> supported;
  for (const auto& choice : Tongue::choices()) supported.insert(choice.id);
  // Neither belongs among the columns: "system" only points to another language, and German is the
  // key of each row.
  supported.remove(QStringLiteral("system"));
  supported.remove(QStringLiteral("de"));
  QSet<QString> languages;
  for (const char* language : TextTable::kLanguages) languages.insert(QString::fromLatin1(language));
  EXPECT_EQ(languages, supported);
}

using TextLookupTest = LanguageFixture;

TEST_F(TextLookupTest, EveryLanguageFindsItsOwnColumn) {
  for (std::size_t i = 0; i < TextTable::kLanguageCount; ++i) {
    store(TextTable::kLanguages[i]);
    for (const auto& row : TextTable::rows())
      EXPECT_EQ(Tongue::t(QString::fromUtf8(row.german)), QString::fromUtf8(row.texts[i]))
          << row.german << " " << TextTable::kLanguages[i];
  }
}

TEST_F(TextLookupTest, JapanesePutsTheArgumentWhereItsTextDoes) {
  store("ja");
  // The argument lands where the placeholder stands in the translation: the German has it last,
  // the Japanese first.
  EXPECT_EQ(F(QStringLiteral("Verbunden mit %@"), QStringLiteral("Pixel")), QStringLiteral("Pixel に接続"));
  EXPECT_EQ(F(QStringLiteral("Koppelcode %@"), QStringLiteral("042917")), QStringLiteral("ペアリングコード 042917"));
}

}  // namespace
