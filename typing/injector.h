#pragma once

#include <QString>

#include <functional>

class Accessibility;
class Clipboard;
class Keyboard;

// Types a text from the phone into whichever element has the keyboard focus:
// plain text straight into the element, or pasted where it refuses; key
// tokens ("{ENTER}", "{CTRL+C}") as key presses. Main thread only.
namespace Injector {

// What typing reaches, and how it waits (the pauses keep the main event loop
// serving, so the clipboard we own stays readable).
struct Devices {
  Accessibility& access;
  Keyboard& keyboard;
  Clipboard& clipboard;
  std::function<void(int milliseconds)> pause;
};

Devices systemDevices();

// True when every piece was handled (a key with no known key counts as
// handled); false without the permission to send input, when the clipboard
// refused a text or its paste shortcut could not be pressed, or, where the
// clipboard cannot be ours, when a character could not be typed.
bool inject(const QString& text);
bool inject(const QString& text, const Devices& devices);

}  // namespace Injector
