#include "link/radio.h"

#include "programs/program_map.h"
#include "typing/injector.h"
#include "typing/pointer.h"

RadioDesk RadioDesk::system(const std::shared_ptr<ProgramMap>& programs) {
  RadioDesk desk;
  desk.inject = [](const QString& text) { return Injector::inject(text); };
  desk.point = [](double dx, double dy, const QString& act) { Pointer::apply(dx, dy, act); };
  if (programs) desk.launch = [programs](const QString& item, const QString& phone) { return programs->launch(item, phone); };
  return desk;
}
