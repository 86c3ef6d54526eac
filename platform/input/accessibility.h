#pragma once

#include <QString>

// What the typing needs of the desktop's accessibility: whether synthetic
// input reaches the focused application at all, and writing text straight
// into the focused element. Main thread only.
class Accessibility {
public:
  virtual ~Accessibility() = default;

  // True in an X11 session whose display has the XTEST extension. On
  // Wayland, where XTest reaches only XWayland clients, true while the
  // desktop portal's remote-desktop session is started.
  virtual bool trusted() = 0;
  // Replaces the selected text of the focused editable element (or inserts
  // at its caret) and leaves the caret after the new text. False when no
  // editable element has the focus or it refuses the change.
  virtual bool replaceSelection(const QString& text) = 0;
  // Whether the focused element is a terminal, which takes the paste
  // shortcut with Shift (Ctrl+V alone is a control character there).
  virtual bool terminalFocused() { return false; }

  // Where the desktop's own dialog grants the right to send input (the
  // portal on Wayland), `ask` opens it unless it is open or the right is
  // held, and `offer` does so for a refused input, once until a granted right
  // ends. Both return at once; the answer shows later in trusted(). False
  // where the right is given in the desktop's settings instead.
  virtual bool ask() { return false; }
  virtual bool offer() { return false; }
  // Takes up a right granted in an earlier run, where the desktop keeps one;
  // called once at launch.
  virtual void resume() {}

  // Chosen by the session type at first use (input_backend.cpp): XTest and
  // the AT-SPI bus on X11, the desktop portal and the AT-SPI bus on Wayland.
  static Accessibility& system();
};
