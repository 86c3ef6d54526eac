/*
 * Paints one page of the book's places as cards on a grid and turns left-button drags into steps
 * for the book. Painting and grabbing both go through cardRect(), so a card is caught where it is
 * drawn. A press keeps a copy of the place and the pointer's start, each move works out a new
 * place from those two, and the release ends the drag and reports it. The view holds no places of
 * its own beyond that drag.
 */
#include "windows/widget_board_view.h"

#include "widgets/widget_book.h"
#include "widgets/widget_catalog.h"
#include "widgets/widget_layout.h"
#include "widgets/widget_words.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr double kInset = 3;
// The drawn dot spans 14 to 4 pixels from the card's right and lower edges, so it lies wholly
// inside this grab square.
constexpr double kCorner = 16;
constexpr double kDot = 10;
constexpr double kRadius = 8;

// With 12 columns a side is 12 × 36 + 2 × 8 = 448 pixels; the margin counts at both ends.
QSize boardSize() {
  const auto side = [](qint64 count) { return int(count * WidgetBoardView::cell + 2 * WidgetBoardView::margin); };
  return {side(WidgetLayout::columns), side(WidgetLayout::rows)};
}

QString title(const QString& id) { return WidgetCatalog::find(id) ? WidgetWords::name(id) : id; }

// The half-open test, so a point on the right or lower edge belongs to the next cell.
bool inside(const QRectF& rect, QPointF point) {
  return point.x() >= rect.left() && point.x() < rect.left() + rect.width() && point.y() >= rect.top() &&
         point.y() < rect.top() + rect.height();
}

}  // namespace

WidgetBoardView::WidgetBoardView(WidgetBook& book, QWidget* parent) : QWidget(parent), book_(book) {
  setObjectName(QStringLiteral("board"));
  resize(boardSize());
}

void WidgetBoardView::reload() { update(); }

// A place at x 2 with w 3 covers 80 to 188 across; the inset leaves the card 83 to 185, so
// neighbouring cards stand 6 pixels apart.
QRectF WidgetBoardView::cardRect(const WidgetPlace& place) {
  const QRectF cells(margin + cell * double(place.x), margin + cell * double(place.y), cell * double(place.w),
                     cell * double(place.h));
  return cells.adjusted(kInset, kInset, -kInset, -kInset);
}

std::optional<WidgetBoardView::Grab> WidgetBoardView::hit(const std::vector<WidgetPlace>& places, qint64 page,
                                                          QPointF point) {
  // Backwards, because paintEvent() draws the list forwards and a later card covers an earlier
  // one.
  for (auto place = places.rbegin(); place != places.rend(); ++place) {
    if (place->page != page) continue;
    const QRectF card = cardRect(*place);
    if (!inside(card, point)) continue;
    // inside() has already bounded the point to the right and below, so the lower limits are
    // enough.
    const bool corner = point.x() >= card.right() - kCorner && point.y() >= card.bottom() - kCorner;
    return Grab{*place, corner};
  }
  return std::nullopt;
}

// 18 pixels are half a cell and count as 1, −18 as −1, 17 as 0.
qint64 WidgetBoardView::cells(double delta) { return std::llround(delta / cell); }

WidgetPlace WidgetBoardView::stepped(const WidgetPlace& origin, qint64 dx, qint64 dy, bool resize) {
  WidgetPlace place = origin;
  // The references pick the pair to change, position or size. Nothing here keeps the result on the
  // board: it goes to the book's move(), whose answer decides whether the view repaints.
  qint64& across = resize ? place.w : place.x;
  qint64& down = resize ? place.h : place.y;
  across = WidgetLayout::reach(across, dx);
  down = WidgetLayout::reach(down, dy);
  return place;
}

void WidgetBoardView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(event->rect(), palette().color(QPalette::Window));

  QColor grid = palette().color(QPalette::Mid);
  grid.setAlphaF(0.45f);
  painter.setPen(QPen(grid, 1));
  const double right = margin + cell * double(WidgetLayout::columns);
  const double bottom = margin + cell * double(WidgetLayout::rows);
  for (qint64 i = 0; i <= WidgetLayout::rows; ++i) {
    const double y = margin + cell * double(i);
    painter.drawLine(QPointF(margin, y), QPointF(right, y));
  }
  for (qint64 j = 0; j <= WidgetLayout::columns; ++j) {
    const double x = margin + cell * double(j);
    painter.drawLine(QPointF(x, margin), QPointF(x, bottom));
  }

  const QColor accent = palette().color(QPalette::Highlight);
  QColor wash = accent;
  wash.setAlphaF(0.16f);
  QFont font = this->font();
  font.setPixelSize(12);
  font.setWeight(QFont::DemiBold);
  painter.setFont(font);
  const qint64 page = book_.shownPage();
  for (const WidgetPlace& place : book_.placesCopy()) {
    if (place.page != page) continue;
    const QRectF card = cardRect(place);
    // A card of a hand-edited file may lie far beyond the view.
    if (!card.intersects(rect())) continue;
    QPainterPath outline;
    outline.addRoundedRect(card, kRadius, kRadius);
    painter.fillPath(outline, wash);
    painter.setPen(QPen(accent, 1.5));
    painter.drawPath(outline);

    const QRectF text = card.adjusted(8, 8, -8, -8);
    painter.setPen(palette().color(QPalette::WindowText));
    const QString name = painter.fontMetrics().elidedText(title(place.id), Qt::ElideRight, int(text.width()));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, name);

    painter.setPen(Qt::NoPen);
    painter.setBrush(accent);
    painter.drawEllipse(QRectF(card.right() - 14, card.bottom() - 14, kDot, kDot));
    // Without this the next card's drawPath() would fill its outline with the solid accent.
    painter.setBrush(Qt::NoBrush);
  }
}

void WidgetBoardView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPointF point = event->position();
  const auto grab = hit(book_.placesCopy(), book_.shownPage(), point);
  drag_.reset();
  if (grab) drag_ = Drag{grab->place, point, grab->resize};
}

void WidgetBoardView::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_) return;
  const QPointF point = event->position();
  // Measured from the start of the drag, not from the last event: rounding never adds up, and a
  // pointer brought back gives the origin again.
  const WidgetPlace place = stepped(drag_->origin, cells(point.x() - drag_->start.x()),
                                    cells(point.y() - drag_->start.y()), drag_->resize);
  if (book_.move(place)) reload();
}

void WidgetBoardView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !drag_) return;
  drag_.reset();
  if (onChange) onChange();
}
