#pragma once

#include "link/radio.h"
#include "machine/machine.h"

#include <memory>

class ProgramMap;

// The program's own answers to what the link asks of this computer: the button
// model and widget book, the actions on the desk, and what the push tick
// reads. The link knows these only as the hooks of its structs.
namespace RadioWiring {

// The program's button model, on the "ZantovelBluetooth" legacy folder.
std::shared_ptr<ProgramMap> programs();
// `programs` on the link's queue, and the widget book.
RadioModel model(const std::shared_ptr<ProgramMap>& programs);
// Typing, pointer, media and volume, and launching through `programs`.
RadioDesk desk(const std::shared_ptr<ProgramMap>& programs);
// The samplers of `places` (one Machine, used on the link's queue only) and
// what the media players report.
RadioPush sampling(Machine::Places places);
// The running system's, with the widget board's feed.
RadioPush push();

}  // namespace RadioWiring
