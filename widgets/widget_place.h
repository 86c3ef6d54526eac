#pragma once

#include <QString>
#include <QtGlobal>

// One widget on the board. It covers columns x ≤ c < x + w and rows
// y ≤ r < y + h of its page.
struct WidgetPlace {
  QString id;
  qint64 x = 0;
  qint64 y = 0;
  qint64 w = 0;
  qint64 h = 0;
  qint64 page = 0;

  bool operator==(const WidgetPlace&) const = default;
};
