#pragma once

#include "platform/input/accessibility.h"
#include "platform/input/focused_text.h"

// An X11 session: synthetic input reaches the focused application while the
// display has the XTEST extension; the text goes through `text`.
class XTestAccessibility final : public Accessibility {
public:
  explicit XTestAccessibility(FocusedText& text) : text_(text) {}
  bool trusted() override;
  bool replaceSelection(const QString& text) override { return text_.replaceSelection(text); }
  bool terminalFocused() override { return text_.terminalFocused(); }

private:
  FocusedText& text_;
};
