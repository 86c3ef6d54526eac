#pragma once

#include "platform/input/clipboard.h"

// QClipboard's clipboard of the running application. Before reading a foreign
// owner it asks on our own X connection whether the owner answers at all.
class QtClipboard final : public Clipboard {
public:
  Contents save() override;
  bool restore(const Contents& contents) override;
  bool setText(const QString& text) override;
  bool ownableWithoutFocus() override;
};
