#pragma once

#include "platform/input/mouse.h"

#include <QRect>

#include <algorithm>
#include <vector>

// A pointer that stays where it was put (clamped to a screen, as X does).
class FakeMouse final : public Mouse {
public:
  struct Press {
    Button button;
    bool down;
    QPoint at;
    bool operator==(const Press&) const = default;
  };

  QPoint at{100, 100};
  QRect screen{0, 0, 1280, 1024};
  int warps = 0;
  std::vector<Press> presses;

  std::optional<QPoint> position() override { return at; }
  void warp(QPoint to) override {
    ++warps;
    at = {std::clamp(to.x(), screen.left(), screen.right()), std::clamp(to.y(), screen.top(), screen.bottom())};
  }
  void button(Button which, bool down) override { presses.push_back({which, down, at}); }
};
