/*
 * Checks the table of widget texts and the lookups built on it. Three tests walk the raw rows:
 * every id sits in one unbroken run with its languages in a fixed order, texts are filled and
 * trimmed, and group names agree within a language. The other two go through the lookups, first
 * with an explicit language, then with the one stored through the language fixture. Exact counts
 * are pinned, so a new widget, group or language means changing the numbers here too.
 */
#include "widgets/widget_words.h"

#include "tests/language/language_fixture.h"
#include "widgets/widget_catalog.h"
#include "widgets/widget_words_table.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace {

// The order counts: whole lists are compared below, so the table must hold the rows of an id in
// just this sequence.
const QStringList kLanguages = {"de", "en", "zh-Hans", "hi", "es", "fr", "ar", "bn", "pt-BR", "ru", "ur", "id", "ja"};

// id → languages in table order, ids in table order.
std::vector<std::pair<QString, QStringList>> languagesById() {
  std::vector<std::pair<QString, QStringList>> ids;
  for (const WidgetWordsRow& row : WidgetWordsTable::rows()) {
    const QString id = QString::fromUtf8(row.id);
    // A new entry starts whenever the id differs from the previous row's, so rows a, a, b, a give
    // three entries, with a twice. A map would merge the split id and hide it from the duplicate
    // check.
    if (ids.empty() || ids.back().first != id) ids.push_back({id, {}});
    ids.back().second << QString::fromUtf8(row.language);
  }
  return ids;
}

TEST(WidgetWordsTest, EveryIdHasEveryLanguageExceptNetwork) {
  const auto ids = languagesById();
  ASSERT_EQ(ids.size(), 132u);
  QSet<QString> seen;
  for (const auto& [id, languages] : ids) {
    EXPECT_FALSE(seen.contains(id)) << qPrintable(id) << " appears in two places";
    seen.insert(id);
    // Other languages have no row for net and get its English text through the fallback.
    const QStringList expected = id == "net" ? QStringList{"de", "en"} : kLanguages;
    EXPECT_EQ(languages, expected) << qPrintable(id);
  }
  for (const WidgetKind& kind : WidgetCatalog::all()) EXPECT_TRUE(seen.contains(kind.id)) << qPrintable(kind.id);
}

TEST(WidgetWordsTest, EveryTextIsFilledAndTrimmed) {
  for (const WidgetWordsRow& row : WidgetWordsTable::rows()) {
    for (const char* text : {row.group, row.name, row.detail}) {
      const QString value = QString::fromUtf8(text);
      EXPECT_TRUE(!value.isEmpty() && value.trimmed() == value) << row.id << " " << row.language;
    }
  }
}

// Each language names the eight groups consistently, one name per group.
TEST(WidgetWordsTest, GroupsAreNamedConsistentlyInEveryLanguage) {
  QHash<QString, QString> germanGroup;
  std::map<QString, int> sizes;
  for (const WidgetWordsRow& row : WidgetWordsTable::rows()) {
    // Only the German row of an id adds one, so this counts widgets, not rows; the expected sizes
    // sum to 132, the number of ids. The same expression records the German group, which the
    // second pass needs as a key common to all languages.
    if (QLatin1String(row.language) == QLatin1String("de")) ++sizes[germanGroup[row.id] = QString::fromUtf8(row.group)];
  }
  const std::map<QString, int> expected = {{"Time", 11},     {"Personal", 10}, {"Wetter & Himmel", 5}, {"Computer", 29},
                                           {"Solvrane", 60}, {"KI & Code", 5}, {"Web & Daten", 10},    {"Layout", 2}};
  EXPECT_EQ(sizes, expected);

  QHash<QString, QHash<QString, QString>> names;  // language → German group → its name
  for (const WidgetWordsRow& row : WidgetWordsTable::rows()) {
    const QString group = QString::fromUtf8(row.group);
    // The reference inserts an empty name on first sight, so empty means this group is new in this
    // language; later rows must repeat the stored name.
    QString& name = names[row.language][germanGroup[row.id]];
    EXPECT_TRUE(name.isEmpty() || name == group) << row.id << " " << row.language;
    name = group;
  }
  int ownScript = 0;
  for (const QString& language : kLanguages) {
    // Counting distinct values also catches two groups that share one name in a language.
    EXPECT_EQ(QSet<QString>(names[language].cbegin(), names[language].cend()).size(), 8) << qPrintable(language);
    if (names[language]["Solvrane"] != "Solvrane") ++ownScript;
  }
  EXPECT_EQ(ownScript, 2);
}

TEST(WidgetWordsTest, LookupsFallBackToEnglishThenTheId) {
  EXPECT_EQ(WidgetWords::name("net", "de"), "Netzwerk");
  EXPECT_EQ(WidgetWords::name("net", "ja"), "Network");
  EXPECT_EQ(WidgetWords::detail("net", "ru"), "Download, upload, response time and the trace.");
  EXPECT_EQ(WidgetWords::name("clock", "de"), "Uhr");
  EXPECT_EQ(WidgetWords::name("clock", "en"), "Clock");
  EXPECT_EQ(WidgetWords::name("clock", "xx"), "Clock");
  EXPECT_EQ(WidgetWords::group("stat", "de"), "Computer");
  EXPECT_EQ(WidgetWords::group("stat", "en"), "Computer");
  EXPECT_EQ(WidgetWords::group("weather", "de"), "Wetter & Himmel");
  EXPECT_EQ(WidgetWords::detail("counter", "de"), "Tippen Sie zum Zählen: Kaffee, Liegestützen, Unterbrechungen...");
  for (const QString& language : kLanguages) {
    EXPECT_EQ(WidgetWords::group("no-such-widget", language), "no-such-widget");
    EXPECT_EQ(WidgetWords::name("no-such-widget", language), "no-such-widget");
    EXPECT_EQ(WidgetWords::detail("no-such-widget", language), "no-such-widget");
    // Ids are case-sensitive: were case ignored, German would answer "Uhr" here.
    EXPECT_EQ(WidgetWords::name("Clock", language), "Clock");
  }
}

using WidgetWordsLanguageTest = LanguageFixture;

TEST_F(WidgetWordsLanguageTest, LookupsFollowTheChosenInterfaceLanguage) {
  struct Case {
    const char* language;
    const char* net;
    const char* clock;
  };
  for (const Case& c :
       {Case{"de", "Netzwerk", "Uhr"}, Case{"en", "Network", "Clock"}, Case{"ja", "Network", nullptr}}) {
    store(c.language);
    EXPECT_EQ(WidgetWords::name("net"), QString::fromUtf8(c.net)) << c.language;
    // Japanese has no literal here, so its expected name comes from the lookup with an explicit
    // language.
    const QString clock = c.clock ? QString::fromUtf8(c.clock) : WidgetWords::name("clock", c.language);
    EXPECT_EQ(WidgetWords::name("clock"), clock) << c.language;
    EXPECT_EQ(WidgetWords::group("weather"), WidgetWords::group("weather", c.language));
    EXPECT_EQ(WidgetWords::detail("moon"), WidgetWords::detail("moon", c.language));
  }
}

}  // namespace
