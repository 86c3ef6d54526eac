#include "platform/core/main_queue.h"
#include "platform/core/own_copy.h"
#include "widgets/widget_setup.h"
#include "windows/serving_wait.h"
#include "windows/widget_access.h"

#include <thread>

namespace {


// A credential the form shows is unlocked first: the store's prompt is up
// meanwhile, and the form opens once it is answered.
QString readUnlocked(WidgetSetup& setup, const QString& key) {
  if (WidgetSetup::isCredential(key))
    waitServing<WidgetSetup::Unlock>([&setup, &key](std::function<void(WidgetSetup::Unlock)> finished) {
      setup.unlock(key, std::move(finished));
    });
  return setup.read(key);
}

// Storing a credential may bring up the store's prompt, or wait for one that
// is up: it runs on a worker of its own.
bool writeServing(WidgetSetup& setup, const QString& key, const QString& value) {
  if (!WidgetSetup::isCredential(key)) return setup.write(key, value);
  const std::optional<bool> stored =
      waitServing<bool>([&setup, &key, &value](std::function<void(bool)> finished) {
        // Copies of its own: no buffer of the main thread's reaches the worker.
        std::thread([&setup, key = ownCopy(key), value = ownCopy(value), finished = std::move(finished)] {
          finished(setup.write(key, value));
        }).detach();
      });
  return stored.value_or(false);
}

}  // namespace

WidgetAccess::Hands WidgetAccess::hands(Prompter& prompter, WidgetSetup& setup) {
  return {prompter,
          [&setup](const QString& key) { return readUnlocked(setup, key); },
          [&setup](const QString& key, const QString& value) { return writeServing(setup, key, value); },
          {},
          {}};
}
