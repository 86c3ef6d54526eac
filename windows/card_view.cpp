/*
 * Paints a rounded card and places three widgets handed to it, without a Qt layout of its own.
 * WindowLayout::card() supplies the frames for both jobs: paintEvent() takes the separator from
 * it, place() the header, content and empty label. place() runs again on a resize, a layout
 * request or a change of direction, and also cuts the content to the card's lower corners.
 */
#include "windows/card_view.h"

#include "platform/images/icon_theme.h"
#include "windows/symbol_view.h"
#include "windows/window_layout.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QStyle>

namespace {

constexpr int kSymbol = 16;
constexpr int kEmptyWidth = 240;
constexpr double kCorner = 12;

// The content's shape: square under the separator, its lower corners
// following the card's rounded border from the inside.
QRegion contentShape(QSize size) {
  // The content sits one pixel inside the border, so its corner radius is 11 against the card's
  // 12.
  const double inner = kCorner - 1;
  QPainterPath path;
  // The shape starts 22 above the content, which puts its upper round corners outside; the
  // intersection cuts them off and only the lower two remain.
  path.addRoundedRect(QRectF(0, -2 * inner, size.width(), size.height() + 2 * inner), inner, inner);
  return QRegion(path.toFillPolygon().toPolygon()).intersected(QRect(QPoint(0, 0), size));
}

QFont pixelFont(const QFont& base, int pixels, QFont::Weight weight) {
  QFont font = base;
  font.setPixelSize(pixels);
  font.setWeight(weight);
  return font;
}

}  // namespace

CardView::CardView(QWidget* header, QWidget* content, QLabel* empty, QWidget* parent)
    : QWidget(parent), header_(header), content_(content), empty_(empty) {
  // As children of the card, the three parts are deleted with it.
  for (QWidget* part : {header_, content_, static_cast<QWidget*>(empty_)}) part->setParent(this);
  // The label shares the content's area and would be covered if it were lower in the stack.
  empty_->raise();
  // A scroll bar ends where the lower corner starts to round: below it the
  // card shows through, its base and border as in the other lower corner.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(content_)) {
    // Needs no parent here: the scroll area takes it over. Its 12 pixels of height shorten the
    // vertical scroll bar by the corner radius.
    auto* corner = new QWidget;
    corner->setFixedSize(1, int(kCorner));
    corner->setAttribute(Qt::WA_TransparentForMouseEvents);
    area->addScrollBarWidget(corner, Qt::AlignBottom);
  }
}

QWidget* CardView::header(const QString& symbol, QLabel* title, QLabel* count) {
  auto* row = new QWidget;
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  // Theme symbols are named with "-symbolic"; a theme may have the plain one only.
  QImage image = IconTheme::render(symbol + QStringLiteral("-symbolic"), QSize(2 * kSymbol, 2 * kSymbol), Qt::KeepAspectRatio);
  if (image.isNull()) image = IconTheme::render(symbol, QSize(2 * kSymbol, 2 * kSymbol), Qt::KeepAspectRatio);
  auto* picture = new SymbolView(QPalette::PlaceholderText, row);
  // The image was rendered at 32 × 32 for a side of 16, which leaves enough pixels for a display
  // scale of 2.
  picture->setFixedSize(kSymbol, kSymbol);
  picture->setImage(image);
  layout->addWidget(picture, 0, Qt::AlignVCenter);
  title->setFont(pixelFont(title->font(), 13, QFont::DemiBold));
  // Ignoring the width hint keeps a long title from widening the card; the stretch of 1 gives it
  // whatever the symbol and the count leave.
  title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(title, 1, Qt::AlignVCenter);
  if (count) {
    count->setFont(pixelFont(count->font(), 12, QFont::DemiBold));
    count->setForegroundRole(QPalette::PlaceholderText);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The count keeps the width of its text, so the title gives way first.
    count->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(count, 0, Qt::AlignVCenter);
  }
  return row;
}

void CardView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  // A pen one pixel wide straddles its path. Half a pixel inwards it fills whole pixels and stays
  // inside the widget.
  outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCorner, kCorner);
  painter.fillPath(outline, palette().color(QPalette::Base));
  painter.setPen(QPen(palette().color(QPalette::Mid), 1));
  painter.drawPath(outline);
  const auto frames = WindowLayout::card(size());
  // Without smoothing the thin separator keeps crisp edges.
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(frames.separator, palette().color(QPalette::Mid));
}

void CardView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  place();
}

bool CardView::event(QEvent* event) {
  // A layout request comes when a child's size hint changes; no layout manager would answer it
  // here.
  if (event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) place();
  return QWidget::event(event);
}

void CardView::place() {
  // 240 wide where there is room, else 28 less than the card: a card of 200 gives 172. The height
  // then follows from wrapping the text at that width.
  const double emptyWidth = std::min<double>(kEmptyWidth, width() - 28);
  const QSizeF empty(emptyWidth, empty_->heightForWidth(int(emptyWidth)));
  const auto frames = WindowLayout::card(size(), empty);
  const auto put = [this](QWidget* part, const QRectF& frame) {
    // Frames are computed left to right and mirrored within the card for right-to-left languages:
    // x 14, width 100 in a card of 300 moves to x 186.
    part->setGeometry(QStyle::visualRect(layoutDirection(), rect(), frame.toRect()));
  };
  put(header_, frames.header);
  // Has to precede the mask, which is cut from the content's new size.
  put(content_, frames.content);
  // Clips the content's children too, such as a table's scroll bar.
  const QRegion shape = contentShape(content_->size());
  // place() runs often, so an unchanged mask is not set again.
  if (content_->mask() != shape) content_->setMask(shape);
  put(empty_, frames.empty);
}
