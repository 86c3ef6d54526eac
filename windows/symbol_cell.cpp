/*
 * Paints one grid cell: the row's display text names the symbol, whose image is fitted into a
 * square in the middle of the cell and drawn in the text colour.
 */
#include "windows/symbol_cell.h"

#include "programs/symbol_catalog.h"
#include "windows/tint.h"

#include <QPainter>

namespace {

constexpr int kSymbol = 20;
constexpr int kPlace = 26;

}  // namespace

void SymbolCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const qreal scale = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
  // The size is in device pixels: at a scale of 2 the catalog is asked for 40, not 20, so the
  // symbol stays sharp.
  const QImage symbol = SymbolCatalog::image(index.data(Qt::DisplayRole).toString(), kSymbol * scale);
  if (symbol.isNull()) return;
  const QRectF place(option.rect.center().x() + 0.5 - kPlace / 2.0, option.rect.center().y() + 0.5 - kPlace / 2.0,
                     kPlace, kPlace);
  // Keeps the proportions: a 40 × 20 image becomes 26 × 13.
  const QSizeF fitted = QSizeF(symbol.size()).scaled(place.size(), Qt::KeepAspectRatio);
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->drawImage(QRectF(place.center() - QPointF(fitted.width() / 2, fitted.height() / 2), fitted),
                     Tint::sourceIn(symbol, option.palette.color(QPalette::WindowText)));
  painter->restore();
}

QSize SymbolCell::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return QSize(side, side); }
