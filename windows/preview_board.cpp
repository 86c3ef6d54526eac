/*
 * Draws pages of cards and lets the user drag, close and page through them. A press sets the drag
 * state, moves update the offset and the gap, and a timer glides the other cards towards the slots
 * that BoardGeometry assigns for that gap. Painting combines three sources: the resting slots, the
 * gliding positions in places_ and the offset of the held card. A release clears the drag before
 * it reports the move, and the order of items_ changes only through setItems().
 */
#include "windows/preview_board.h"

#include "windows/board_geometry.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFrame = 16;  // ms, about 60 frames a second
// Share of its size by which a held card grows on each side: a card 100 px wide is drawn 109 px
// wide.
constexpr double kLift = 0.045;
constexpr int kBlur = 14;
const QPointF kShadowOffset(0, 5);
constexpr double kShadowAlpha = 0.28;

QColor withAlpha(QColor colour, double alpha) {
  colour.setAlphaF(float(alpha));
  return colour;
}

QFont pixelFont(QFont font, int pixels) {
  font.setPixelSize(pixels);
  font.setWeight(QFont::DemiBold);
  return font;
}

// One pass of a running-sum box blur over the alpha of each row (or column).
void boxPass(std::vector<float>& a, int w, int h, int r, bool rows) {
  std::vector<float> out(a.size());
  const int n = rows ? w : h, lines = rows ? h : w;
  for (int line = 0; line < lines; ++line) {
    // Lets one loop serve both directions: i runs along a row or down a column of the same
    // row-by-row array.
    const auto at = [&](int i) -> float& { return rows ? a[std::size_t(line * w + i)] : a[std::size_t(i * w + line)]; };
    float sum = 0;
    for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? at(i) : 0;
    for (int i = 0; i < n; ++i) {
      (rows ? out[std::size_t(line * w + i)] : out[std::size_t(i * w + line)]) = sum / float(2 * r + 1);
      // Moves the window on by one cell, adding the entering value and dropping the leaving one,
      // so the cost per cell does not depend on r. The sums read a, which must stay unchanged
      // until the swap; that is why results go to out.
      const int add = i + r + 1, drop = i - r;
      if (add < n) sum += at(add);
      if (drop >= 0) sum -= at(drop);
    }
  }
  a.swap(out);
}

// A soft shadow of a rounded card: three box passes each way come close to
// a Gaussian of the given radius.
QImage blurredCard(QSize card, int radius, double alpha) {
  const int w = card.width() + 2 * radius, h = card.height() + 2 * radius;
  if (w <= 0 || h <= 0) return {};
  std::vector<float> a(std::size_t(w) * std::size_t(h), 0.f);
  {
    QImage mask(w, h, QImage::Format_Alpha8);
    mask.fill(0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(radius, radius, card.width(), card.height()), 16, 16);
    p.fillPath(path, Qt::black);
    p.end();
    for (int y = 0; y < h; ++y) {
      // Read line by line, because QImage may pad its scan lines beyond w bytes.
      const uchar* line = mask.constScanLine(y);
      for (int x = 0; x < w; ++x) a[std::size_t(y * w + x)] = line[x] / 255.f;
    }
  }
  // For a radius of 14 this gives 4, so three passes spread the edge by at most 12 px. That stays
  // within the 14 px margin and the shadow is not cut off at the image border.
  const int r = std::max(1, radius / 3);
  for (int pass = 0; pass < 3; ++pass) {
    boxPass(a, w, h, r, true);
    boxPass(a, w, h, r, false);
  }
  QImage out(w, h, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    // The colour is black, so the premultiplied pixel needs only its alpha.
    for (int x = 0; x < w; ++x) line[x] = qRgba(0, 0, 0, int(std::lround(a[std::size_t(y * w + x)] * alpha * 255)));
  }
  return out;
}

// A card's shape within the rectangle it is given.
QPainterPath outline(const QRectF& rect) {
  QPainterPath path;
  path.addRoundedRect(rect.adjusted(2, 2, -2, -2), 16, 16);
  return path;
}

}  // namespace

PreviewBoard::PreviewBoard(QWidget* parent) : QWidget(parent) {
  // Slots fill left to right in every language.
  setLayoutDirection(Qt::LeftToRight);
  glide_.setInterval(kFrame);
  glide_.setTimerType(Qt::PreciseTimer);
  connect(&glide_, &QTimer::timeout, this, &PreviewBoard::tick);
}

void PreviewBoard::setItems(std::vector<Item> items) {
  items_ = std::move(items);
  // The old positions are keyed by item index and mean nothing for the new list. Without an entry,
  // paintEvent() draws a card straight in its slot.
  places_.clear();
  if (drag_) {
    // The card in hand stays the one that was picked up.
    const auto found = std::find_if(items_.begin(), items_.end(), [this](const Item& i) { return i.id == dragId_; });
    // With −1 the drag stays open until the button is released, but no card is drawn as held and
    // the gap no longer follows the pointer.
    drag_ = found == items_.end() ? -1 : int(found - items_.begin());
  }
  update();
}

void PreviewBoard::setColumns(int columns) {
  columns_ = columns;
  clampPage();
  update();
}

void PreviewBoard::setRows(int rows) {
  rows_ = rows;
  clampPage();
  update();
}

void PreviewBoard::reveal(const QString& id) {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].id != id) continue;
    // With eight cards a page, index 9 gives page 1, counted from 0. An unknown id leaves the page
    // as it is.
    page_ = int(i) / perPage();
    update();
    return;
  }
}

std::optional<QPointF> PreviewBoard::place(int item) const {
  const auto found = places_.find(item);
  if (found == places_.end()) return std::nullopt;
  return found->second;
}

int PreviewBoard::perPage() const { return BoardGeometry::perPage(columns_, rows_); }

int PreviewBoard::pageCount() const { return BoardGeometry::pageCount(int(items_.size()), columns_, rows_); }

// std::clamp needs an upper bound not below the lower one, so pageCount() has to be at least 1
// even for an empty board.
void PreviewBoard::clampPage() { page_ = std::clamp(page_, 0, pageCount() - 1); }

QSizeF PreviewBoard::area() const {
  return QSizeF(width(), height() - BoardGeometry::stripHeight(int(items_.size()), columns_, rows_));
}

// The slot counts from the start of the shown page, so callers subtract the page's first index.
QRectF PreviewBoard::slotRect(int slot) const { return BoardGeometry::cell(slot, area(), columns_, rows_); }

void PreviewBoard::paintEvent(QPaintEvent*) {
  // setItems() may shorten the list without touching page_, so the page is brought back into range
  // before anything is drawn from it.
  clampPage();
  QPainter painter(this);
  // A grab of a right-to-left window hands its direction to the painter.
  painter.setLayoutDirection(Qt::LeftToRight);
  painter.setRenderHint(QPainter::Antialiasing);
  const int count = int(items_.size()), per = perPage(), first = page_ * per;
  const bool dragging = drag_.has_value();
  const bool held = dragging && *drag_ >= 0 && *drag_ < count;
  const std::map<int, int> resting = BoardGeometry::restingSlots(count, drag_, gap_);
  if (dragging) {
    const int g = BoardGeometry::clampedGap(gap_, count);
    // The slot where the card would land gets a faint fill, but only if it lies on the shown page.
    if (g >= first && g < first + per) {
      QPainterPath path;
      path.addRoundedRect(slotRect(g - first).adjusted(2, 2, -2, -2), 16, 16);
      painter.fillPath(path, withAlpha(palette().color(QPalette::WindowText), 0.06));
    }
  }
  for (const auto& [item, slot] : resting) {
    if (slot < first || slot >= first + per) continue;
    QRectF rect = slotRect(slot - first);
    // Only the corner comes from the glide; the size is the slot's, so a resize during a drag
    // still gives cards of the right size.
    if (const auto at = place(item)) rect.moveTopLeft(*at);
    paintCard(painter, items_[std::size_t(item)], rect, false, !dragging);
  }
  // Drawn after the resting cards so that the held one lies on top of them.
  if (held && *drag_ >= first && *drag_ < first + per) {
    QRectF rect = slotRect(*drag_ - first).translated(dragOffset_);
    const double dx = rect.width() * kLift, dy = rect.height() * kLift;
    // Grows the card evenly about its centre, so it does not shift under the pointer.
    rect.adjust(-dx, -dy, dx, dy);
    paintShadow(painter, rect);
    paintCard(painter, items_[std::size_t(*drag_)], rect, true, false);
  }
  if (pageCount() >= 2) {
    const QString text = QString::number(page_ + 1) + QStringLiteral(" / ") + QString::number(pageCount());
    const QFont font = pixelFont(this->font(), 12);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const double x = (width() - metrics.horizontalAdvance(text)) * 0.5;
    painter.drawText(QPointF(x, height() - 20 + metrics.ascent()), text);
  }
}

void PreviewBoard::paintShadow(QPainter& painter, const QRectF& card) {
  const QSize size = card.size().toSize();
  // The blur is costly and depends only on the size, so the image is reused while the card merely
  // moves. The added margin is the one blurredCard() puts on each side.
  if (shadow_.isNull() || shadow_.size() != size + QSize(2 * kBlur, 2 * kBlur)) shadow_ = blurredCard(size, kBlur, kShadowAlpha);
  // Only around the card: under its translucent fill the shadow would darken
  // the light tint.
  const QPointF at = card.topLeft() + kShadowOffset - QPointF(kBlur, kBlur);
  QPainterPath outside;
  outside.addRect(QRectF(at, QSizeF(shadow_.size())));
  outside = outside.subtracted(outline(card));
  painter.save();
  painter.setClipPath(outside);
  painter.drawImage(at, shadow_);
  painter.restore();
}

void PreviewBoard::paintCard(QPainter& painter, const Item& item, const QRectF& rect, bool lifted, bool showClose) const {
  const QRectF r = rect.adjusted(2, 2, -2, -2);
  const QPainterPath shape = outline(rect);
  painter.fillPath(shape, lifted ? withAlpha(palette().color(QPalette::Highlight), 0.16) : palette().color(QPalette::Base));
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.drawPath(shape);
  // Picture and name are placed to stay apart: in an inner square of 100 px the picture covers 16
  // to 78 and the name band 80 to 96.
  const double side = std::min(0.62 * r.width(), 0.62 * r.height());
  if (!item.icon.isNull()) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(r.center().x() - side / 2, r.top() + 0.16 * r.height(), side, side), item.icon);
    painter.restore();
  }
  const QFont font = pixelFont(this->font(), 11);
  painter.setFont(font);
  painter.setPen(palette().color(QPalette::WindowText));
  const QRectF nameRect(r.left() + 6, r.bottom() - 20, r.width() - 12, 16);
  const QString name = QFontMetricsF(font).elidedText(item.name, Qt::ElideRight, nameRect.width());
  painter.drawText(nameRect, int(Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine), name);
  if (showClose) {
    // Clicks are tested against BoardGeometry::closeArea(), not against this circle, so a change
    // of place or size has to be made in both.
    const QRectF badge(r.right() - 20, r.top() + 6, 14, 14);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(secondary, 0.18));
    painter.drawEllipse(badge);
    // Later cards are drawn with the same painter; with the brush left set, drawPath() would fill
    // their outlines with the badge tint.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(secondary, 1.4));
    const QRectF cross = badge.adjusted(4, 4, -4, -4);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
  }
}

void PreviewBoard::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF p = event->position();
  // With two or more pages the bottom 26 px turn the page: the left half goes back, the right half
  // forward, stopping at the first and last page.
  if (pageCount() >= 2 && p.y() >= height() - 26) {
    page_ = p.x() < width() / 2.0 ? std::max(0, page_ - 1) : std::min(pageCount() - 1, page_ + 1);
    update();
    return;
  }
  const int i = BoardGeometry::indexAt(p, page_, area(), columns_, rows_);
  // The index counts over all pages and can point past the last item when a blank slot is pressed.
  if (i < 0 || i >= int(items_.size())) return;
  const int first = page_ * perPage();
  // Checked before the drag starts, so a press on the badge never picks the card up. The card
  // stays until the owner answers with new items.
  if (BoardGeometry::closeArea(slotRect(i - first)).contains(p)) {
    if (onRemove) onRemove(items_[std::size_t(i)].id);
    return;
  }
  drag_ = i;
  dragId_ = items_[std::size_t(i)].id;
  // The gap starts at the card's own index, so the drag begins with no move pending.
  gap_ = i;
  anchor_ = p;
  dragOffset_ = QPointF();
  places_.clear();
  // Every card of the page starts gliding from where it is now. One that comes in from another
  // page has no entry, and tick() puts it straight at its target.
  for (int s = 0; s < perPage() && first + s < int(items_.size()); ++s) places_[first + s] = slotRect(s).topLeft();
  glide_.start();
  update();
}

void PreviewBoard::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_) return;
  // Measured from the press point rather than added up, so errors do not build up over many moves.
  dragOffset_ = event->position() - anchor_;
  const int count = int(items_.size());
  if (*drag_ >= 0 && *drag_ < count) {
    // The centre of the dragged card picks the slot, not the pointer, so it makes no difference
    // where the card was grabbed.
    const QPointF probe = slotRect(*drag_ - page_ * perPage()).center() + dragOffset_;
    gap_ = BoardGeometry::nextGap(BoardGeometry::indexAt(probe, page_, area(), columns_, rows_), count, gap_);
  }
  update();
}

void PreviewBoard::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drag_) return;
  QStringList ids;
  for (const Item& item : items_) ids << item.id;
  // Has to run before the reset below, as it needs both the dragged index and the gap.
  const auto moved = BoardGeometry::drop(ids, *drag_, gap_);
  drag_.reset();
  dragId_.clear();
  dragOffset_ = QPointF();
  glide_.stop();
  places_.clear();
  update();
  // The report comes last because the handler may call setItems() at once, which would otherwise
  // still treat the drag as under way.
  if (moved && onReorder) onReorder(moved->first, moved->second);
}

void PreviewBoard::tick() {
  const int per = perPage(), first = page_ * per;
  bool anyMoved = false;
  for (const auto& [item, slot] : BoardGeometry::restingSlots(int(items_.size()), drag_, gap_)) {
    if (slot < first || slot >= first + per) continue;
    const QPointF target = slotRect(slot - first).topLeft();
    bool moved = false;
    // A card without a recorded position starts at its target and so does not move.
    places_[item] = BoardGeometry::glide(place(item).value_or(target), target, moved);
    anyMoved = anyMoved || moved;
  }
  update();
  // During a drag the timer keeps running even when all cards rest, since the next move may change
  // the gap and nothing else would start it again.
  if (!anyMoved && !drag_) glide_.stop();
}
