#include "link/radio.h"

#include "programs/program_map.h"
#include "status/machine.h"
#include "status/now_playing.h"
#include "typing/injector.h"
#include "typing/pointer.h"

RadioDesk RadioDesk::system(const std::shared_ptr<ProgramMap>& programs) {
  RadioDesk desk;
  desk.inject = [](const QString& text) { return Injector::inject(text); };
  desk.point = [](double dx, double dy, const QString& act) { Pointer::apply(dx, dy, act); };
  desk.media = [](const QString& cmd) { NowPlaying::command(cmd); };
  desk.volume = [](const QString& op) { Machine::turn(op); };
  if (programs) desk.launch = [programs](const QString& item, const QString& phone) { return programs->launch(item, phone); };
  return desk;
}
