/*
 * Binds text and pointer actions to Injector and Pointer, leaving launch, media and volume unset.
 */
#include "link/radio.h"

#include "typing/injector.h"
#include "typing/pointer.h"

RadioDesk RadioDesk::system() {
  RadioDesk desk;
  desk.inject = [](const QString& text) { return Injector::inject(text); };
  desk.point = [](double dx, double dy, const QString& act) { Pointer::apply(dx, dy, act); };
  return desk;
}
