#pragma once

#include <QPoint>

#include <optional>

// The pointer of the session: where it is, moving it, and the mouse buttons.
class Mouse {
public:
  enum class Button { left, right };

  virtual ~Mouse() = default;

  // In pixels of the whole screen, y growing downwards; no value without an X server.
  virtual std::optional<QPoint> position() = 0;
  virtual void warp(QPoint to) = 0;
  // Presses or releases a button where the pointer is.
  virtual void button(Button which, bool down) = 0;

  // XTest on the X server of the session; the desktop portal on Wayland.
  static Mouse& system();
};
