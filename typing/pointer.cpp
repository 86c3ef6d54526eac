#include "typing/pointer.h"

#include "platform/input/mouse.h"

#include <QPointF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// What is left over below a whole pixel after the last move, valid while the
// pointer still stands where that move put it.
// Far beyond any screen; keeps a wild distance from overflowing.
constexpr double farthest = 1e6;

struct Remainder {
  std::optional<QPoint> at;
  QPointF left;
};

Remainder& remainder() {
  static Remainder kept;
  return kept;
}

void move(double dx, double dy, Mouse& mouse) {
  const QPoint from = mouse.position().value_or(QPoint(0, 0));
  Remainder& kept = remainder();
  if (kept.at != from) kept.left = {};
  if (!std::isfinite(dx) || !std::isfinite(dy)) return;
  QPointF target = QPointF(from) + kept.left + QPointF(dx, dy);
  target = {std::clamp(target.x(), -farthest, farthest), std::clamp(target.y(), -farthest, farthest)};
  const QPoint to(static_cast<int>(std::floor(target.x())), static_cast<int>(std::floor(target.y())));
  kept.left = target - QPointF(to);
  kept.at = to;
  if (to != from) mouse.warp(to);
}

}  // namespace

void Pointer::apply(double dx, double dy, const QString& act) { apply(dx, dy, act, Mouse::system()); }

void Pointer::apply(double dx, double dy, const QString& act, Mouse& mouse) {
  if (act == QLatin1String("move")) move(dx, dy, mouse);
  else if (act == QLatin1String("down")) mouse.button(Mouse::Button::left, true);
  else if (act == QLatin1String("up")) mouse.button(Mouse::Button::left, false);
  else if (act == QLatin1String("right")) mouse.button(Mouse::Button::right, true);
  else mouse.button(Mouse::Button::right, false);
}
