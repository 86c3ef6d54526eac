#pragma once

#include <pulse/volume.h>

#include <algorithm>
#include <cmath>

namespace PulseLevels {

// An output's loudest channel as percent of its normal volume; an output
// turned up beyond its normal volume reads as 100.
inline int percent(const pa_cvolume& volume) {
  const double p = pa_cvolume_max(&volume) * 100.0 / PA_VOLUME_NORM;
  return std::min(100, static_cast<int>(std::lround(p)));
}

}  // namespace PulseLevels
