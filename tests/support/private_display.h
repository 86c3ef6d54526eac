#pragma once

#include <sys/types.h>

// An X server of the test program's own, for tests that need the keyboard
// focus, the pointer or the clipboard to themselves while other tests run on
// the shared display. Define one as a static object in the test program: it
// starts before main, so the application object connects to it, and stops
// when the program ends.
class PrivateDisplay final {
public:
  PrivateDisplay();
  ~PrivateDisplay();
  PrivateDisplay(const PrivateDisplay&) = delete;
  PrivateDisplay& operator=(const PrivateDisplay&) = delete;

private:
  pid_t pid_ = -1;
};
