#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

// How well one colour stands out from another, as the accessibility
// guidelines reckon it: 1 : 1 for the same colour up to 21 : 1 for black on
// white; body text wants 4.5 : 1.
inline double relativeLuminance(QColor c) {
  const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrastRatio(QColor a, QColor b) {
  const double x = relativeLuminance(a), y = relativeLuminance(b);
  return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}
