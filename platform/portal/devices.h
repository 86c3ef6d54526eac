#pragma once

#include "platform/input/accessibility.h"
#include "platform/input/focused_text.h"
#include "platform/input/keyboard.h"
#include "platform/input/media_keys.h"
#include "platform/input/mouse.h"
#include "platform/input/keyboard_layout.h"

#include <functional>
#include <memory>
#include <optional>

class PortalInput;

// The input layers of a Wayland session, all through one remote-desktop
// session of the desktop portal. Main thread only.

class XkbKeymap;

// Keys by their evdev codes (the X key codes − 8), found by what they print
// in the keymap of the layout in use or by their positions; typed
// characters by the key and level that print them there (by key symbol
// where the keymap cannot be compiled); the media keys by key symbol. A
// character the active layout reaches only through a dead key is typed as
// that dead key and its letter (or space), and characters it cannot reach at
// all are left out and make typeCharacters false, where the desktop would
// drop them and still answer yes.
class PortalKeyboard final : public Keyboard {
public:
  explicit PortalKeyboard(PortalInput& input, std::function<KeyboardLayout()> layout = KeyboardLayout::active);
  ~PortalKeyboard() override;
  bool tap(quint16 ansiCode, unsigned flags) override;
  std::optional<LayoutKeys> layoutKeys() override;
  bool tapKey(const LayoutKeys::Press& press, unsigned flags) override;
  bool typeCharacters(const QString& text) override;

private:
  // The keymap of the layout in use, compiled again when the layout
  // changes; none where it cannot be compiled (then the portal's answers
  // are all there is to go by).
  std::shared_ptr<const XkbKeymap> keymap();

  PortalInput& input_;
  std::function<KeyboardLayout()> layout_;
  std::optional<KeyboardLayout> compiledFor_;
  std::shared_ptr<const XkbKeymap> keymap_;
  std::optional<LayoutKeys> keys_;  // of keymap_
};

// The portal moves the pointer by distances only, so the place is our own
// count of where the moves have taken it; the desktop keeps the real pointer
// on its screens.
class PortalMouse final : public Mouse {
public:
  explicit PortalMouse(PortalInput& input) : input_(input) {}
  std::optional<QPoint> position() override { return at_; }
  void warp(QPoint to) override;
  void button(Button which, bool down) override;

private:
  PortalInput& input_;
  QPoint at_;
};

class PortalMediaKeys final : public MediaKeys {
public:
  explicit PortalMediaKeys(PortalInput& input) : input_(input) {}
  bool press(int key) override;

private:
  PortalInput& input_;
};

// Trusted while a session is started; the desktop's own dialog is the
// permission prompt. The text goes through `text` (found on the AT-SPI bus
// alone: there is no X focus to go by).
class PortalAccessibility final : public Accessibility {
public:
  // How long an input waits for the desktop's dialog: time to find it, read
  // it, tick "Allow remote interaction" and press "Share". A dialog left
  // open longer refuses that input and stays open for the next one.
  static constexpr int dialogMs = 60000;

  PortalAccessibility(PortalInput& input, FocusedText& text, int waitMs = dialogMs)
      : input_(input), text_(text), waitMs_(waitMs) {}
  bool trusted() override;
  bool replaceSelection(const QString& text) override { return text_.replaceSelection(text); }
  bool terminalFocused() override { return text_.terminalFocused(); }
  bool ask() override;
  bool acquire() override;
  bool offer() override;
  bool grantable() override;
  void resume() override;

private:
  PortalInput& input_;
  FocusedText& text_;
  int waitMs_;
  // The last acquire() ended with the user's own refusal in the dialog.
  bool answered_ = false;
};
