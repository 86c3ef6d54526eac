/*
 * Tests the window that edits shortcut pages and their keys, mostly by calling its methods and
 * reading back both its widgets and the shared program map. The fixture builds a fresh window for
 * each test and counts its change callbacks. A key comes about in steps: a page is added, a chord
 * recorded, a title or symbol perhaps chosen, and placeKey() then writes it to the page and clears
 * the inputs for the next one.
 */
#include "windows/shortcut_window.h"

#include "windows/window_root.h"
#include "windows/chord_well.h"
#include "windows/symbol_view.h"

#include "tests/support/private_display.h"
#include "tests/support/spin.h"
#include "tests/windows/ink.h"
#include "tests/windows/window_fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

PrivateDisplay display;

// The German note shown while no symbol is chosen. One test also relies on its length, which must
// exceed the label's width.
const QString kHint = QStringLiteral("Programmbild für den nächsten Shortkey. Eine Auswahl in der Liste behält das Symbol.");

class ShortcutWindowTest : public WindowFixture {
protected:
  void SetUp() override {
    WindowFixture::SetUp();
    pages = std::make_unique<ShortcutWindow>(map, [this] { ++changes; });
  }
  // The window was built on the fixture's map, so it goes before the fixture is torn down.
  void TearDown() override {
    pages.reset();
    WindowFixture::TearDown();
  }

  // The program must be in the popup: findText() gives -1 for an unknown one, which would clear
  // the choice.
  void addPage(const QString& program, const QString& name) {
    pages->appPopup()->setCurrentIndex(pages->appPopup()->findText(program));
    pages->nameField()->setText(name);
    pages->addDeck();
  }
  // Hands the chord straight to the well's callback, without key events. The text must parse, as
  // the result is dereferenced unchecked.
  void record(const QString& chord) { pages->chordWell()->onChord(*KeyChord::parse(chord)); }
  QStringList rows(QListWidget* table) const {
    QStringList texts;
    for (int i = 0; i < table->count(); ++i) texts << table->item(i)->text();
    return texts;
  }
  // Reads the map afresh into one static list, so a reference holds only until the next call. An
  // index past the end throws.
  const ProgramMap::Deck& deck(int i) const {
    static std::vector<ProgramMap::Deck> decks;
    decks = map->shortcutDecks();
    return decks.at(std::size_t(i));
  }

  std::unique_ptr<ShortcutWindow> pages;
  int changes = 0;
};

TEST_F(ShortcutWindowTest, WithoutPagesNothingIsWritten) {
  pages->show();
  EXPECT_EQ(pages->window()->size(), QSize(860, 560));
  EXPECT_EQ(pages->window()->windowTitle(), "Shortkey-Seiten");
  EXPECT_EQ(pages->deckTable()->count(), 0);
  EXPECT_EQ(pages->keyTable()->count(), 0);
  EXPECT_TRUE(pages->selectedDeck().isEmpty());
  EXPECT_EQ(pages->symbolNote()->text(), kHint);
  record("command+c");
  pages->placeKey();  // no page: only the well's prompt comes back
  EXPECT_TRUE(pages->chordWell()->prompting());
  // The chord is kept, although there was no page to place it on.
  EXPECT_TRUE(pages->pending().has_value());
  pages->removeDeck();
  pages->removeKey();
  EXPECT_EQ(changes, 0);
  EXPECT_TRUE(map->shortcutDecks().empty());
}

TEST_F(ShortcutWindowTest, PagesAreNamedAfterTheProgramAndMadeUnique) {
  pages->show();
  struct Case {
    QString program, typed, name;
  };
  // An empty or blank entry falls back to the program's name, and other text loses its outer
  // spaces.
  const Case cases[] = {
      {"alpha", "", "alpha"},
      {"beta", "   ", "beta"},
      {"beta", " Meine ", "Meine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed.toStdString());
    addPage(c.program, c.typed);
    EXPECT_EQ(map->shortcutDecks().back().name, c.name);
    EXPECT_EQ(pages->selectedDeck(), map->shortcutDecks().back().id);
    EXPECT_TRUE(pages->nameField()->text().isEmpty());
  }
  // Differs from the page "Meine" only in case, which still counts as taken, so the new page must
  // get another name.
  addPage("beta", "meine");
  EXPECT_NE(map->shortcutDecks().back().name.toLower(), "meine");
  EXPECT_EQ(map->shortcutDecks().back().app, app("beta"));
  EXPECT_EQ(pages->deckTable()->count(), 4);
  // One change for each of the four pages added, the renamed one included.
  EXPECT_EQ(changes, 4);
}

TEST_F(ShortcutWindowTest, KeysTakeTheChordTheTitleAndTheChosenSymbol) {
  pages->show();
  addPage("alpha", "");
  // The first chord names an empty title; a later one leaves it alone.
  record("command+c");
  EXPECT_EQ(pages->titleField()->text(), KeyChord::parse("command+c")->display());
  record("command+v");
  EXPECT_EQ(pages->pending(), KeyChord::parse("command+v"));
  EXPECT_EQ(pages->titleField()->text(), KeyChord::parse("command+c")->display());

  pages->applySymbol("edit-copy");  // no key selected: for the next key
  EXPECT_EQ(pages->symbolNote()->text(), "edit-copy");
  EXPECT_FALSE(pages->symbolPreview()->image().isNull());
  pages->placeKey();
  ASSERT_EQ(deck(0).keys.size(), 1u);
  EXPECT_EQ(deck(0).keys[0].chord, "command+v");
  EXPECT_EQ(deck(0).keys[0].symbol, "edit-copy");
  EXPECT_EQ(pages->symbolNote()->text(), kHint);
  EXPECT_TRUE(pages->symbolPreview()->image().isNull());
  EXPECT_TRUE(pages->titleField()->text().isEmpty());
  EXPECT_FALSE(pages->pending().has_value());
  EXPECT_TRUE(pages->chordWell()->prompting());
  // A row reads title, chord and symbol with three spaces between them. The title still comes from
  // the first chord, the key itself from the second.
  EXPECT_EQ(rows(pages->keyTable()), QStringList{KeyChord::parse("command+c")->display() + "   " +
                                                 KeyChord::parse("command+v")->display() + "   edit-copy"});
  // Without a pending chord nothing is placed.
  pages->placeKey();
  EXPECT_EQ(deck(0).keys.size(), 1u);

  // A symbol for a selected key changes that key only and keeps the row.
  record("tab");
  pages->titleField()->setText("Weiter");
  pages->placeKey();
  pages->keyTable()->setCurrentRow(1);
  pages->applySymbol("go-next");
  EXPECT_EQ(deck(0).keys[1].symbol, "go-next");
  EXPECT_EQ(deck(0).keys[0].symbol, "edit-copy");
  EXPECT_EQ(pages->keyTable()->currentRow(), 1);
  // The symbol went to the selected key, so none is left waiting for the next one.
  EXPECT_TRUE(pages->chosenSymbol().isEmpty());
  pages->applySymbol("");  // the program's picture again
  EXPECT_EQ(deck(0).keys[1].symbol, "");

  pages->keyTable()->setCurrentRow(0);
  pages->removeKey();
  ASSERT_EQ(deck(0).keys.size(), 1u);
  // With the first key gone, the second has moved up to index 0.
  EXPECT_EQ(deck(0).keys[0].title, "Weiter");
}

TEST_F(ShortcutWindowTest, RemovingThePageSelectsTheFirstLeftAndTextsStayAsBuilt) {
  pages->show();
  addPage("alpha", "Eins");
  addPage("beta", "Zwei");
  addPage("Editor", "Drei");
  pages->deckTable()->setCurrentRow(1);
  EXPECT_EQ(pages->selectedDeck(), deck(1).id);
  pages->removeDeck();
  EXPECT_EQ(rows(pages->deckTable()), (QStringList{"Eins", "Drei"}));
  // The selection goes to the first page, "Eins", and not to "Drei", which moved into the freed
  // row.
  EXPECT_EQ(pages->selectedDeck(), deck(0).id);
  EXPECT_EQ(pages->deckTable()->currentRow(), 0);

  // Showing the window again sets the note anew in English, while title and buttons keep the
  // German of the first show. The button is therefore still looked up by its German text.
  Tongue::setCode("en");
  pages->show();
  EXPECT_EQ(pages->window()->windowTitle(), "Shortkey-Seiten");
  EXPECT_EQ(pages->button("Shortkey löschen")->text(), "Shortkey löschen");
  EXPECT_EQ(pages->symbolNote()->text(), "App icon for the next shortkey. A selected row keeps its symbol.");
  // Buttons take the focus by Tab only: a click leaves it in the well.
  EXPECT_EQ(pages->button("Symbol")->focusPolicy(), Qt::TabFocus);
}

TEST_F(ShortcutWindowTest, TheSymbolNoteEndsInAnEllipsisAtTheSmallestSize) {
  pages->show();
  WindowRoot* root = pages->window();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(root));
  root->resize(root->minimumSize());
  // The window system may apply the new size later, so the test waits for it before measuring.
  ASSERT_TRUE(spinUntil([&] { return root->size() == root->minimumSize(); }));
  QLabel* note = pages->symbolNote();
  const QFontMetrics metrics = note->fontMetrics();
  ASSERT_GT(metrics.horizontalAdvance(kHint), note->width());  // too long for its place
  // The shortening happens in the painting alone, which is why the rest of the test reads pixels.
  EXPECT_EQ(note->text(), kHint);  // the whole text stays the label's

  const QImage shot = Ink::shot(note);
  const QRect ink = Ink::bounds(shot, shot.rect(), root->palette().color(QPalette::Window));
  ASSERT_FALSE(ink.isNull());
  EXPECT_LT(ink.right(), note->width() - 1);
  // The last glyph is the ellipsis: its dots sit low, far below a letter's height.
  const int dots = metrics.horizontalAdvance(QStringLiteral("…")) / 2;
  // Looks at the last half of an ellipsis, counted back from the rightmost ink, so that the letter
  // before it stays out. An ellipsis 12 wide gives 6, and so a strip of 7 columns.
  const QRect tail = Ink::bounds(shot, QRect(ink.right() - dots, 0, dots + 1, shot.height()),
                                 root->palette().color(QPalette::Window));
  // With an x-height of 8, the ink in the strip must be under 5 high and start more than 4 below
  // the top of the text. A letter cut off at the edge would stand taller.
  EXPECT_LT(tail.height(), metrics.xHeight() / 2 + 1) << tail.height();
  EXPECT_GT(tail.top(), ink.top() + metrics.xHeight() / 2);
}

}  // namespace
