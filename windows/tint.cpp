/*
 * Recolours a copy of an image through its own alpha; the caller's image stays unchanged.
 */
#include "windows/tint.h"

#include <QPainter>

QImage Tint::sourceIn(const QImage& image, const QColor& colour) {
  if (image.isNull()) return {};
  // SourceIn needs an alpha channel to keep.
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&out);
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(out.rect(), colour);
  return out;
}
