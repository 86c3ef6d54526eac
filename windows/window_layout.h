#pragma once

#include <QRectF>
#include <QSizeF>

#include <vector>

// Where the parts of the settings windows go, worked out by hand from the
// content size and the size hints of the controls. All figures are
// device-independent pixels, top-down, left to right; a right-to-left window
// mirrors them (QStyle::visualRect) after the fact.
namespace WindowLayout {

// The program-assignment window. `note` is the note's height (at most three
// lines), `ok` and `shortcuts` the buttons' size hints.
struct Assignment {
  QRectF note, macroBar, leftCard, rightCard, ok, shortcuts;
};
Assignment assignment(QSizeF content, double note, QSizeF ok, QSizeF shortcuts);

// Inside one card of `size`: the header row, the separator line and the
// content below it, inside the card's 1-pixel border, so a scroll bar never
// covers it; `empty` is the empty label's size hint, centred on the content
// and at most 28 narrower than it.
struct Card {
  QRectF header, separator, content, empty;
};
Card card(QSizeF size, QSizeF empty = {});

// The macro bar of `width` × `height`: the title's and buttons' fitted widths
// in, their frames out. Rows run downwards from the top: title and first row
// at 0, every further row 36 lower.
struct MacroBar {
  QRectF title;
  std::vector<QRectF> buttons;
};
MacroBar macroBar(double width, double height, double titleFit, const std::vector<double>& buttonFits);

// The shortcut-pages window; each size is that control's size hint.
struct ShortcutHints {
  QSizeF popup, nameField, addDeck, removeDeck, titleField, placeKey, symbol, removeKey;
};
struct Shortcuts {
  QRectF popup, nameField, addDeck, decks, removeDeck, keys, well, titleField, preview, note, placeKey, symbol,
      removeKey;
};
Shortcuts shortcuts(QSizeF content, const ShortcutHints& hints);

// The symbol picker.
struct Picker {
  QRectF search, appIcon, count, grid;
};
Picker picker(QSizeF content, QSizeF search, QSizeF appIcon, QSizeF count);

}  // namespace WindowLayout
