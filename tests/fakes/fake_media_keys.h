/*
 * Records each pressed media key in order and always reports success.
 */
#pragma once

#include "platform/input/media_keys.h"

#include <vector>

class FakeMediaKeys final : public MediaKeys {
public:
  std::vector<int> pressed;
  bool press(int key) override {
    pressed.push_back(key);
    return true;
  }
};
