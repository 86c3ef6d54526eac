#pragma once

#include <optional>

// The special keys of the keyboard's top row: play or pause, next and
// previous track, screen brighter and dimmer. They are named by the numbers
// the desk macros use.
class MediaKeys {
public:
  enum Key : int {
    brightnessUp = 2,
    brightnessDown = 3,
    play = 16,
    next = 17,
    previous = 18,
  };

  virtual ~MediaKeys() = default;

  // Presses and releases the key; false when it could not be sent (an
  // unknown number, no X server, a layout without the key).
  virtual bool press(int key) = 0;

  // The XF86 key symbol of a key number.
  static std::optional<unsigned long> symbol(int key);
  // XTest on the X server of the session, by the XF86 key symbols; the
  // desktop portal on Wayland.
  static MediaKeys& system();
};
