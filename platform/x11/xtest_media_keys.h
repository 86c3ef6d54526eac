#pragma once

#include "platform/input/media_keys.h"

// The media keys through XTest, by the key that types each XF86 key symbol.
class XTestMediaKeys final : public MediaKeys {
public:
  bool press(int key) override;
};
