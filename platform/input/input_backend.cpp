#include "platform/input/input_backend.h"

#include <QString>

bool InputBackend::waylandSession() {
  return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
         !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool InputBackend::portal() {
  static const bool chosen = waylandSession();
  return chosen;
}
