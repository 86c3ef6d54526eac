#pragma once

#include "platform/host/ping_socket.h"
#include "platform/host/stats.h"
#include "platform/host/sensors.h"
#include "platform/core/tool_paths.h"

#include <QJsonArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// The samplers behind the "stats" message. One instance serves the push tick
// and is used only on its queue; its state carries the counters from one tick
// to the next. The volume operations keep no state and run anywhere.
class Machine final {
 public:
  // Where the readings come from. The defaults are the running system; tests
  // point them at fixture trees and stand-in programs.
  struct Places {
    QString proc = QStringLiteral("/proc");
    QString sys = QStringLiteral("/sys");
    QString home;                    // the home folder when empty
    QStringList nvidiaSmi = ToolPaths::kNvidiaSmi;
    // The echo request goes out through `echo`; where the system refuses
    // that (or `echo` is empty) the ping program sends it.
    std::function<PingSocket::Answer(const QString& target, double timeoutSeconds)> echo = PingSocket::echo;
    QString ping = QStringLiteral("/usr/bin/ping");
    QString pingTarget = kPingTarget;
    std::function<double()> clock;   // monotonic seconds; the steady clock when empty
    std::int64_t self = 0;           // our own pid, left out of processes(); this process when 0
  };

  // Percent, to one decimal.
  struct Load {
    double cpu = 0;
    double mem = 0;
    double disk = 0;
  };
  // Temperatures in degrees Celsius, loads in percent, -1 without a reading;
  // memory in bytes, 0 without a reading; rates in bytes per second; the ping
  // time in milliseconds, -1 until one answered. Nothing is rounded.
  struct Readings {
    double cpuC = -1;
    double gpu = -1;
    double gpuC = -1;
    double memU = 0;
    double memT = 0;
    double netDn = 0;
    double netUp = 0;
    double netMs = -1;
  };
  // The output volume 0…100, -1 when it cannot be read.
  struct Sound {
    double level = -1;
    bool muted = false;
  };

  static const QString kPingTarget;

  Machine();  // the running system
  explicit Machine(Places places);

  // Processor load since the previous call (0 on the first), memory and home
  // volume in use.
  Load sample();
  Readings sensors();
  // The six busiest processes, busiest first, as message objects
  // {"n": name, "c": processor percent (100 = one core), "m": resident MB}.
  QJsonArray processes();

  // The output volume and its mute switch; `sink` names an output of the
  // sound server, the default one when empty. Read within 0.6 seconds.
  static Sound sound(const QByteArray& sink = {});
  // "up" and "down" change the level by 6 (within 0…100; "up" leaves an
  // output turned up beyond its normal volume where it is); any other op
  // toggles the mute switch. Done within 0.8 seconds, or not at all.
  static void turn(const QString& op, const QByteArray& sink = {});

  // Halves away from zero.
  static double round1(double value);

 private:
  struct Net {
    bool ready = false;
    double stamp = 0;
    std::uint64_t down = 0;
    std::uint64_t up = 0;
    double downRate = 0;
    double upRate = 0;
  };
  struct Seen {
    std::uint64_t started = 0;
    std::uint64_t ticks = 0;
    std::uint64_t listing = 0;  // the listing that last saw it; 0: not yet
    std::string raw;            // the name as the kernel gave it
    QString name;
  };
  struct Listed {
    double cpu = 0;
    double mem = 0;  // megabytes
    std::int64_t pid = 0;
    bool memNow = true;  // else from an earlier reading
  };
  struct Network {
    double down = 0;
    double up = 0;
    double ms = -1;
  };

  double now() const;
  void refreshHeat();
  std::pair<double, double> gpuNow();
  std::optional<std::pair<double, double>> nvidia();
  Network network();
  void ping();
  std::optional<double> pingProgram() const;

  Places places_;
  HostStats host_;
  Sensors sensors_;

  bool hasPrevious_ = false;
  HostStats::Ticks previous_;
  std::optional<HostStats::Memory> memory_;  // sample()'s, for the sensors() after it

  static constexpr double kPast = -std::numeric_limits<double>::infinity();
  double cpuTemp_ = -1;
  double gpuHeat_ = -1;
  double gpuUtil_ = -1;
  double tempStamp_ = kPast;
  double gpuStamp_ = kPast;

  Net net_;
  double pingStamp_ = kPast;
  double pingMs_ = -1;

  bool listed_ = false;
  double listStamp_ = 0;
  std::uint64_t listing_ = 0;
  std::unordered_map<std::int64_t, Seen> seen_;
  std::vector<Listed> entries_;
};
