#pragma once

#include <QString>

// One kind of widget the board offers. The texts mirror the German and
// English rows of the widget texts; what users and phones see always comes
// from WidgetWords.
struct WidgetKind {
  QString id;
  QString groupDe;
  QString groupEn;
  QString de;
  QString en;

  bool operator==(const WidgetKind&) const = default;
};
