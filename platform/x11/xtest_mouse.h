#pragma once

#include "platform/input/mouse.h"

// The pointer of the X server of the session: read and warped on our own
// connection, the buttons pressed through XTest.
class XTestMouse final : public Mouse {
public:
  std::optional<QPoint> position() override;
  void warp(QPoint to) override;
  void button(Button which, bool down) override;
};
