/*
 * Checks which rows the widget list gives for a search and where its group headers fall. The rows
 * depend on the language stored last, so store must run before rows is asked.
 */
#include "tests/language/language_fixture.h"
#include "windows/widget_list_view.h"

#include <gtest/gtest.h>

#include <ostream>

// Stands outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup,
// in the namespace that encloses WidgetListView.
inline void PrintTo(const WidgetListView::Row& row, std::ostream* out) {
  *out << (row.header ? "[" + row.group.toStdString() + "] " : "") << row.id.toStdString();
}

namespace {

using Row = WidgetListView::Row;
using Rows = std::vector<Row>;

class WidgetListFilter : public LanguageFixture {};

TEST_F(WidgetListFilter, SearchesMatchNameGroupDescriptionAndIdInTheShownLanguage) {
  struct Case {
    const char* language;
    const char* query;
    Rows rows;
  };
  const Rows steam{{"steam", "Computer", true}, {"steam-activity", "Computer", false},
                   {"steam-library", "Computer", false}};
  // The header goes to the first row left in a group, not to a fixed kind: "mond" drops weather,
  // so sun carries it.
  const Case cases[] = {
      {"de", "steam", steam},
      {"en", "steam", steam},
      {"de", "  STEAM\t", steam},
      {"de", "wetter",
       {{"clock", "Time", true}, {"weather", "Wetter & Himmel", true}, {"sun", "Wetter & Himmel", false},
        {"moon", "Wetter & Himmel", false}}},
      {"en", "wetter", {}},
      {"de", "mond", {{"sun", "Wetter & Himmel", true}, {"moon", "Wetter & Himmel", false}}},
      {"en", "moon", {{"sun", "Weather & sky", true}, {"moon", "Weather & sky", false}}},
      {"de", "zzz-nothing", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.query);
    store(c.language);
    EXPECT_EQ(WidgetListView::rows(QString::fromUtf8(c.query)), c.rows);
  }
}

TEST_F(WidgetListFilter, AnEmptySearchShowsEveryKindWithOneHeaderPerGroupRun) {
  store("en");
  const Rows all = WidgetListView::rows(QStringLiteral("  "));
  // Counts every kind, so adding or removing one changes this number.
  ASSERT_EQ(all.size(), 34u);
  EXPECT_TRUE(all.front().header);
  for (std::size_t i = 1; i < all.size(); ++i) EXPECT_EQ(all[i].header, all[i].group != all[i - 1].group) << i;
}

}  // namespace
