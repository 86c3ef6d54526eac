#pragma once

#include "platform/atspi/focus_tracker.h"
#include "platform/input/focused_text.h"

#include <utility>

// The focused element on the AT-SPI bus: the one the focus events named
// (FocusTracker) while it still answers as focused, else the focused element
// of the active window, searched for within bounds and known from then on.
class AtSpiFocusedText final : public FocusedText {
public:
  // The application of `owner`'s process is looked in first (on X11 the
  // owner of the X focus window); none where there is nothing to go by.
  explicit AtSpiFocusedText(FocusOwner owner = {}) : owner_(std::move(owner)) {}
  bool replaceSelection(const QString& text) override;
  bool terminalFocused() override;

private:
  FocusOwner owner_;
};
