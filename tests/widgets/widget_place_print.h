#pragma once

#include "widgets/widget_place.h"

#include <ostream>

// Readable places in test failures.
inline void PrintTo(const WidgetPlace& p, std::ostream* out) {
  *out << p.id.toStdString() << " " << p.x << " " << p.y << " " << p.w << " " << p.h << " " << p.page;
}
