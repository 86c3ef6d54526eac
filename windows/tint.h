#pragma once

#include <QColor>
#include <QImage>

// A picture in one colour: every pixel takes `colour`, keeping its coverage
// (SourceIn), the way symbols follow the text colour.
namespace Tint {

QImage sourceIn(const QImage& image, const QColor& colour);

}  // namespace Tint
