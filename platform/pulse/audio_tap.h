#pragma once

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <memory>

// A capture of what an output of the sound server plays: its monitor as one
// channel of 32-bit floats at 48000 Hz. The samples arrive on the tap's own
// thread, one call per fragment the server hands over.
class AudioTap {
public:
  using Samples = std::function<void(const float* samples, std::size_t count)>;

  // Which server and output; empty means the desktop's server and its
  // default output. Tests name both.
  struct Where {
    QByteArray server;
    QByteArray sink;
  };

  virtual ~AudioTap() = default;

  // True once the stream failed, the connection dropped or, for the default
  // output, another output became the default; no samples follow.
  virtual bool ended() const = 0;

  // Null when the capture is not running within `seconds`. Destroying the tap
  // stops it; no call of `samples` starts after the destructor returns.
  static std::unique_ptr<AudioTap> open(Samples samples, Where where = {}, double seconds = 2);
};
