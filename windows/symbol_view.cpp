/*
 * Keeps the image as given and, on each paint, fits it to the widget, centres it and tints it with
 * the palette role's current colour.
 */
#include "windows/symbol_view.h"

#include "windows/tint.h"

#include <QPainter>

SymbolView::SymbolView(QPalette::ColorRole role, QWidget* parent) : QWidget(parent), role_(role) {}

void SymbolView::setImage(const QImage& image) {
  image_ = image;
  update();
}

void SymbolView::paintEvent(QPaintEvent*) {
  // A null image leaves the view blank.
  if (image_.isNull()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
  const QRectF target(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
  painter.drawImage(target, Tint::sourceIn(image_, palette().color(role_)));
}
