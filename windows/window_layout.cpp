/*
 * Works out frames by plain arithmetic, with no state and no widgets touched. Parts tied to an
 * edge are placed first, and the stretching areas take what is left between them, so later lines
 * read rectangles set earlier and their order matters. The content has to be large enough for the
 * fixed parts, as the remainders are not limited to zero.
 */
#include "windows/window_layout.h"

#include <algorithm>

namespace {

// A rectangle of `size` whose vertical centre is that of `other`.
QRectF centredOn(const QRectF& other, double x, QSizeF size) {
  return QRectF(x, other.center().y() - size.height() / 2, size.width(), size.height());
}

}  // namespace

WindowLayout::Assignment WindowLayout::assignment(QSizeF content, double note, QSizeF ok, QSizeF shortcuts) {
  const double W = content.width(), H = content.height();
  Assignment a;
  a.note = QRectF(22, 16, W - 44, note);
  a.macroBar = QRectF(20, 26 + note, W - 40, 74);
  const double okWidth = std::max(92.0, ok.width());
  a.ok = QRectF(W - 20 - okWidth, H - 16 - ok.height(), okWidth, ok.height());
  // The macro bar ends at 100 + note; the other 12 are the gap below it.
  const double top = 112 + note, bottom = a.ok.top() - 16;
  // 54 is both 20-pixel edges and the 14 between the cards: a width of 900 gives two cards of 423,
  // at 20 and at 457.
  const double width = (W - 54) / 2;
  a.leftCard = QRectF(20, top, width, bottom - top);
  a.rightCard = QRectF(34 + width, top, width, bottom - top);
  a.shortcuts = centredOn(a.ok, 20, shortcuts);
  return a;
}

WindowLayout::Card WindowLayout::card(QSizeF size, QSizeF empty) {
  const double w = size.width(), h = size.height();
  Card c;
  c.header = QRectF(14, 10, w - 28, 20);
  c.separator = QRectF(0, 38, w, 1);
  c.content = QRectF(1, 39, w - 2, h - 40);
  // In a card 400 wide the content is 398, so a label that would like 500 gets 370 and starts at
  // 15.
  const double ew = std::min(empty.width(), c.content.width() - 28);
  c.empty = QRectF(c.content.center().x() - ew / 2, c.content.center().y() - empty.height() / 2, ew, empty.height());
  return c;
}

WindowLayout::MacroBar WindowLayout::macroBar(double width, double height, double titleFit,
                                              const std::vector<double>& buttonFits) {
  // Worked out bottom-up, as the bar's rows stack from its top edge down;
  // each frame turns top-down at the end (y' = H − y − h).
  const auto flip = [height](double x, double y, double w, double h) { return QRectF(x, height - y - h, w, h); };
  MacroBar bar;
  const double tw = std::clamp(titleFit + 8, 64.0, 110.0);
  bar.title = flip(0, height - 32, tw, 32);
  double x = tw, y = height - 32;
  for (const double fit : buttonFits) {
    const double bw = std::clamp(fit + 16, 96.0, 150.0);
    // The first button stays beside the title however narrow the bar is. In a bar 300 wide with a
    // title of 68, buttons of 106 stand at 68 and 180; a third would end at 398 and starts a new
    // row at 0.
    if (x > tw && x + bw > width) {
      y -= 36;
      x = 0;
    }
    // The buttons are 30 high in a row of 32, so their tops come out at 2, 38 and so on; `height`
    // cancels out.
    bar.buttons.push_back(flip(x, y, bw, 30));
    x += bw + 6;
  }
  return bar;
}

WindowLayout::Shortcuts WindowLayout::shortcuts(QSizeF content, const ShortcutHints& hints) {
  const double W = content.width(), H = content.height();
  Shortcuts s;
  s.popup = QRectF(16, 16, 220, hints.popup.height());
  s.nameField = centredOn(s.popup, s.popup.right() + 8, QSizeF(180, hints.nameField.height()));
  s.addDeck = centredOn(s.popup, s.nameField.right() + 8, hints.addDeck);
  const double top = s.popup.bottom() + 12;
  s.removeDeck = QRectF(16, H - 16 - hints.removeDeck.height(), hints.removeDeck.width(), hints.removeDeck.height());
  s.decks = QRectF(16, top, 200, s.removeDeck.top() - 12 - top);
  const double left = s.decks.right() + 12, right = W - 16;
  // The right column is stacked upwards from here, and the keys get what is left. With H 600, this
  // button 30 high and a title field of 24, the tops are 554, 518 for the preview, 486 for the
  // field and 434 for the well.
  s.placeKey = QRectF(left, H - 16 - hints.placeKey.height(), hints.placeKey.width(), hints.placeKey.height());
  s.symbol = centredOn(s.placeKey, s.placeKey.right() + 8, hints.symbol);
  s.removeKey = centredOn(s.placeKey, s.symbol.right() + 8, hints.removeKey);
  s.preview = QRectF(left, s.placeKey.top() - 8 - 28, 28, 28);
  s.note = centredOn(s.preview, s.preview.right() + 8, QSizeF(right - s.preview.right() - 8, hints.titleField.height()));
  s.titleField = QRectF(left, s.preview.top() - 8 - hints.titleField.height(), right - left, hints.titleField.height());
  s.well = QRectF(left, s.titleField.top() - 8 - 44, right - left, 44);
  s.keys = QRectF(left, top, right - left, s.well.top() - 12 - top);
  return s;
}

WindowLayout::Picker WindowLayout::picker(QSizeF content, QSizeF search, QSizeF appIcon, QSizeF count) {
  const double W = content.width(), H = content.height();
  Picker p;
  // The top is filled in later: the search field needs this left edge for its width, and this
  // frame then needs the field's centre line.
  p.appIcon = QRectF(W - 16 - appIcon.width(), 0, appIcon.width(), appIcon.height());
  p.search = QRectF(16, 16, p.appIcon.left() - 12 - 16, search.height());
  p.appIcon.moveTop(p.search.center().y() - appIcon.height() / 2);
  p.count = QRectF(18, p.search.bottom() + 6, W - 18 - 16, count.height());
  const double top = p.count.bottom() + 6;
  p.grid = QRectF(12, top, W - 24, H - 12 - top);
  return p;
}
