#pragma once

#include "platform/input/accessibility.h"

#include <QStringList>

// Trusted or not; accepts text into its own "element" unless told to refuse.
class FakeAccessibility final : public Accessibility {
public:
  bool isTrusted = true;
  bool accepts = true;
  bool terminal = false;
  QStringList inserted;
  int asked = 0;

  bool trusted() override { return isTrusted; }
  bool replaceSelection(const QString& text) override {
    ++asked;
    if (accepts) inserted << text;
    return accepts;
  }
  bool terminalFocused() override { return terminal; }
};
