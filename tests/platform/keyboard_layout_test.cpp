// Which layout the desktop types with, from each desktop's own settings.
#include "platform/input/keyboard_layout.h"

#include <gtest/gtest.h>

namespace {

using Sources = std::vector<std::pair<QString, QString>>;

// Builds the expected value with the layout first, since most cases need little more.
// KeyboardLayout itself begins with the model, so the arguments are put in another order here.
KeyboardLayout named(const char* layout, const char* variant = "", const char* options = "", const char* model = "") {
  return {QString::fromUtf8(model), QString::fromUtf8(layout), QString::fromUtf8(variant), QString::fromUtf8(options)};
}

TEST(KeyboardLayout, GnomeTypesWithTheMostRecentlyUsedXkbSourceThatIsStillASource) {
  const std::pair<QString, QString> us{QStringLiteral("xkb"), QStringLiteral("us")};
  const std::pair<QString, QString> german{QStringLiteral("xkb"), QStringLiteral("de+nodeadkeys")};
  const std::pair<QString, QString> pinyin{QStringLiteral("ibus"), QStringLiteral("libpinyin")};
  const std::pair<QString, QString> french{QStringLiteral("xkb"), QStringLiteral("fr")};
  struct Case {
    Sources sources, recent;
    std::optional<KeyboardLayout> expected;
  };
  // The recent list is walked first and gives the first XKB source that is still among the
  // sources; failing that, the sources are walked in their own order. With recent {fr,
  // de+nodeadkeys}, fr is passed over because it is no longer a source, and the plus sign splits
  // the next into layout de and variant nodeadkeys. Pinyin belongs to ibus, so it never gives a
  // layout.
  const std::vector<Case> cases{
      {{us, german}, {german, us}, named("de", "nodeadkeys", "compose:ralt")},
      {{us, german}, {}, named("us", "", "compose:ralt")},
      // A recent source the user has since removed counts no more.
      {{us, german}, {french, german}, named("de", "nodeadkeys", "compose:ralt")},
      {{pinyin, german}, {pinyin}, named("de", "nodeadkeys", "compose:ralt")},
      // No XKB source: the system's layout, as GNOME Shell takes it then.
      {{}, {}, std::nullopt},
      {{pinyin}, {pinyin}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyboardLayout::fromInputSources(c.sources, c.recent, {QStringLiteral("compose:ralt")}), c.expected);
}

TEST(KeyboardLayout, PlasmaTypesWithTheFirstLayoutOfItsListWhereTheUserChoseLayouts) {
  // Layouts and variants are parallel lists: "de,us" with "neo," pairs de with neo and leaves us
  // without a variant. Keys of other groups in the file are passed over.
  EXPECT_EQ(KeyboardLayout::fromKdeSettings("[$Version]\nupdate_info=kxkb.upd:5.6\n\n[Layout]\nDisplayNames=,\n"
                                            "LayoutList=de,us\nModel=pc105\nOptions=grp:alt_shift_toggle\n"
                                            "Use=true\nVariantList=neo,\n"),
            named("de", "neo", "grp:alt_shift_toggle", "pc105"));
  // With Use=false the list is ignored even though it is filled, and the empty result leaves the
  // choice to another source. Keys outside [Layout] count as little, as the next line shows.
  EXPECT_EQ(KeyboardLayout::fromKdeSettings("[Layout]\nLayoutList=de,us\nUse=false\n"), std::nullopt);
  EXPECT_EQ(KeyboardLayout::fromKdeSettings("[Other]\nLayoutList=de\nUse=true\n"), std::nullopt);
}

// KWin says which of the layouts is in use: the same entry of the lists,
// and its own name where the lists hold another at that place.
TEST(KeyboardLayout, PlasmaTypesWithTheLayoutKWinHasInUse) {
  const QByteArray kxkbrc = "[Layout]\nLayoutList=de,fr\nModel=pc105\nUse=true\nVariantList=nodeadkeys,\n";
  struct Case {
    std::optional<KwinLayouts::InUse> kwin;
    KeyboardLayout expected;
  };
  // Without word from KWin the first entry counts. Index 1 named fr matches the list and takes its
  // empty variant. Index 1 named us disagrees with the list, so KWin's name wins; index 2 lies
  // past the two entries, and its name is taken too. The model stays pc105 throughout, as it
  // belongs to no single layout.
  const std::vector<Case> cases{
      {std::nullopt, named("de", "nodeadkeys", "", "pc105")},
      {KwinLayouts::InUse{0, QStringLiteral("de")}, named("de", "nodeadkeys", "", "pc105")},
      {KwinLayouts::InUse{1, QStringLiteral("fr")}, named("fr", "", "", "pc105")},
      {KwinLayouts::InUse{1, QStringLiteral("us")}, named("us", "", "", "pc105")},
      {KwinLayouts::InUse{2, QStringLiteral("ru")}, named("ru", "", "", "pc105")},
  };
  for (const Case& c : cases) EXPECT_EQ(KeyboardLayout::fromKdeSettings(kxkbrc, c.kwin), c.expected);
}

TEST(KeyboardLayout, TheSystemDefaultsStartWithTheFirstOfTheirLists) {
  // The first variant goes with the first layout: "ch,fr" with "de_nodeadkeys," gives ch with
  // de_nodeadkeys.
  EXPECT_EQ(KeyboardLayout::fromSystemLists(QStringLiteral("pc105"), QStringLiteral("ch,fr"), QStringLiteral("de_nodeadkeys,"),
                                            QStringLiteral("terminate:ctrl_alt_bksp")),
            named("ch", "de_nodeadkeys", "terminate:ctrl_alt_bksp", "pc105"));
  // The quotes around the values are dropped, and the comment line and BACKSPACE are skipped.
  EXPECT_EQ(KeyboardLayout::fromDefaultFile("# KEYBOARD CONFIGURATION FILE\nXKBMODEL=\"pc105\"\nXKBLAYOUT=\"de\"\n"
                                            "XKBVARIANT=\"\"\nXKBOPTIONS=\"\"\n\nBACKSPACE=\"guess\"\n"),
            named("de", "", "", "pc105"));
  // A file that names no layout gives no result, not a layout with an empty name.
  EXPECT_EQ(KeyboardLayout::fromDefaultFile("BACKSPACE=\"guess\"\n"), std::nullopt);
}

}  // namespace
