#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Pixel reads on real widgets, as the user sees them.
namespace Ink {

// A widget as its window shows it, with whatever lies behind it.
inline QImage shot(QWidget* widget) {
  QWidget* window = widget->window();
  return window->grab(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size())).toImage();
}

// How far two colours lie apart: the largest difference of one channel.
inline int distance(const QColor& a, const QColor& b) {
  return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

// The smallest rectangle within `area` holding every pixel that differs
// from `background` by more than `threshold`; null when there is none.
inline QRect bounds(const QImage& image, const QRect& area, const QColor& background, int threshold = 60) {
  QRect found;
  const QRect within = area.intersected(image.rect());
  for (int y = within.top(); y <= within.bottom(); ++y) {
    for (int x = within.left(); x <= within.right(); ++x) {
      if (distance(image.pixelColor(x, y), background) > threshold) found |= QRect(x, y, 1, 1);
    }
  }
  return found;
}

// `over` laid on `under` with coverage `alpha`.
inline QColor blend(const QColor& under, const QColor& over, double alpha) {
  const auto mix = [alpha](int u, int o) { return int(std::lround(u + (o - u) * alpha)); };
  return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

}  // namespace Ink
