/*
 * Pins the catalogue of widget kinds to a table: its order, ids, texts and the default sizes that
 * WidgetLayout keeps for the same ids. The two are looked up separately, so the tests also cover
 * ids that have a size but no catalogue entry.
 */
#include "widgets/widget_catalog.h"
#include "widgets/widget_layout.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// Width and height are in grid cells.
struct KindSize {
  const char* id;
  qint64 w;
  qint64 h;
};

// A new kind needs its row here at the same position as in the catalogue.
constexpr KindSize kKinds[] = {
    {"clock", 4, 2},          {"analog", 4, 2},        {"worldclock", 4, 3}, {"calendar", 4, 3},
    {"progress", 4, 3},       {"countdown", 4, 3},     {"pomodoro", 4, 3},   {"timer", 4, 3},
    {"stopwatch", 4, 3},      {"note", 4, 3},          {"checklist", 4, 3},  {"counter", 4, 3},
    {"breathe", 4, 3},        {"quote", 4, 3},         {"battery", 4, 3},    {"photos", 4, 3},
    {"weather", 4, 3},        {"sun", 4, 3},           {"moon", 4, 3},       {"stat", 4, 2},
    {"chart", 8, 3},          {"meters", 4, 2},        {"gpu", 4, 2},        {"net", 4, 2},
    {"topprocs", 4, 3},       {"processes", 4, 3},     {"media", 6, 3},      {"volume", 4, 3},
    {"spectrum", 4, 3},       {"trackpad", 4, 3},      {"discord", 4, 3},    {"steam", 4, 3},
    {"steam-activity", 4, 3}, {"steam-library", 4, 3},
};

TEST(WidgetCatalogTest, ListsTheKindsInOrderWithTheirDefaultSizes) {
  const auto& all = WidgetCatalog::all();
  // Stops here on a mismatch, as the loop indexes the table by the catalogue's size.
  ASSERT_EQ(all.size(), std::size(kKinds));
  for (std::size_t i = 0; i < all.size(); ++i) {
    SCOPED_TRACE(kKinds[i].id);
    EXPECT_EQ(all[i].id, QLatin1String(kKinds[i].id));
    EXPECT_EQ(WidgetLayout::span(all[i].id), (WidgetLayout::Span{kKinds[i].w, kKinds[i].h}));
  }
}

TEST(WidgetCatalogTest, KindsCarryTheirGermanAndEnglishTexts) {
  // The texts come in pairs, German before English: first the group, then the name.
  EXPECT_EQ(WidgetCatalog::all().front(), (WidgetKind{"clock", "Time", "Time", "Uhr", "Clock"}));
  EXPECT_EQ(*WidgetCatalog::find("weather"),
            (WidgetKind{"weather", "Wetter & Himmel", "Weather & sky", "Wetter", "Weather"}));
  EXPECT_EQ(*WidgetCatalog::find("steam-activity"),
            (WidgetKind{"steam-activity", "Computer", "Computer", "Steam-Freundesaktivität", "Steam friend activity"}));
}

TEST(WidgetCatalogTest, FindMatchesTheWholeIdExactly) {
  EXPECT_EQ(WidgetCatalog::find("clock")->id, "clock");
  // No trimming and no case folding. Gauge and label are refused here although the next test finds
  // sizes for them.
  for (const char* id : {"Clock", " clock", "clock ", "gauge", "label", ""}) {
    EXPECT_FALSE(WidgetCatalog::find(QString::fromUtf8(id))) << id;
  }
}

TEST(WidgetCatalogTest, SizesOfIdsOutsideTheCatalogue) {
  EXPECT_EQ(WidgetLayout::span("gauge"), (WidgetLayout::Span{4, 4}));
  EXPECT_EQ(WidgetLayout::span("label"), (WidgetLayout::Span{4, 2}));
  EXPECT_EQ(WidgetLayout::span("no-such-widget"), (WidgetLayout::Span{4, 3}));
  // Ids are matched by case: Chart misses the 8 × 3 of chart and gets the size of an unknown id.
  EXPECT_EQ(WidgetLayout::span("Chart"), (WidgetLayout::Span{4, 3}));
}

}  // namespace
