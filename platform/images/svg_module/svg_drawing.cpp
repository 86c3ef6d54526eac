#include "platform/images/svg_drawing.h"

#include <QPainter>
#include <QSvgRenderer>

// The natural size is the view box, else the picture's own size.
extern "C" __attribute__((visibility("default"))) bool zantovelDrawSvg(
    QPainter& painter, const QString& path, const std::function<QRectF(QSizeF natural)>& place) {
  QSvgRenderer svg(path);
  if (!svg.isValid()) return false;
  QSizeF natural = svg.viewBoxF().size();
  if (natural.isEmpty()) natural = svg.defaultSize();
  painter.setRenderHint(QPainter::Antialiasing);
  svg.render(&painter, place(natural));
  return true;
}
