#pragma once

#include <QString>

// The element with the keyboard focus, as both sessions reach it: its text
// written in place, and whether it is a terminal. Each session's
// Accessibility hands these calls on to one. Main thread only.
class FocusedText {
public:
  virtual ~FocusedText() = default;

  // Replaces the selected text of the focused editable element (or inserts
  // at its caret) and leaves the caret after the new text. False when no
  // editable element has the focus or it refuses the change.
  virtual bool replaceSelection(const QString& text) = 0;
  // Whether the focused element is a terminal.
  virtual bool terminalFocused() = 0;
};
