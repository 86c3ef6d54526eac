/*
 * Sends a media key as a chord without modifiers; a symbol that no key types gives code 0, which
 * chord refuses.
 */
#include "platform/x11/xtest_media_keys.h"

#include "platform/x11/keys.h"

bool XTestMediaKeys::press(int key) {
  const std::optional<unsigned long> keysym = symbol(key);
  return keysym && XKeys::chord({}, XKeys::codeForSymbol(*keysym));
}
