#pragma once

#include "platform/pulse/volume.h"

#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace PulseLevels {

// An output's loudest channel as percent of its normal volume; an output
// turned up beyond its normal volume reads as 100 and says so.
inline Volume::State state(const pa_cvolume& volume, bool muted) {
  const pa_volume_t loudest = pa_cvolume_max(&volume);
  const double percent = loudest * 100.0 / PA_VOLUME_NORM;
  return {std::min(100, static_cast<int>(std::lround(percent))), muted, loudest > PA_VOLUME_NORM};
}

}  // namespace PulseLevels
