#pragma once

#include <QString>

// What the typing needs of the desktop's accessibility: whether synthetic
// input reaches the focused application at all, and writing text straight
// into the focused element. Main thread only.
class Accessibility {
public:
  virtual ~Accessibility() = default;

  // True in an X11 session whose display has the XTEST extension. A Wayland
  // session is not trusted: there XTest reaches only XWayland clients.
  virtual bool trusted() = 0;
  // Replaces the selected text of the focused editable element (or inserts
  // at its caret) and leaves the caret after the new text. False when no
  // editable element has the focus or it refuses the change.
  virtual bool replaceSelection(const QString& text) = 0;
  // Whether the focused element is a terminal, which takes the paste
  // shortcut with Shift (Ctrl+V alone is a control character there).
  virtual bool terminalFocused() { return false; }

  // The AT-SPI accessibility bus of the session.
  static Accessibility& system();
};
