/*
 * Samples the machine and packs the results into one JSON object; an optional reading that failed
 * leaves a gap instead of a false number. take() gathers, build() only formats.
 */
#include "machine/stats_message.h"

namespace {

// False for NaN as well.
bool read(double value) { return value >= 0; }

}  // namespace

QJsonObject StatsMessage::build(const Machine::Load& load, const Machine::Sound& sound,
                                const Machine::Readings& r, const QJsonArray& procs) {
  QJsonObject m{
      {QStringLiteral("t"), QStringLiteral("stats")},
      {QStringLiteral("cpu"), load.cpu},
      {QStringLiteral("mem"), load.mem},
      {QStringLiteral("disk"), load.disk},
      {QStringLiteral("procs"), procs},
  };
  if (read(r.cpuC)) m.insert(QStringLiteral("cpuC"), Machine::round1(r.cpuC));
  if (read(r.gpu)) m.insert(QStringLiteral("gpu"), Machine::round1(r.gpu));
  if (read(r.gpuC)) m.insert(QStringLiteral("gpuC"), Machine::round1(r.gpuC));
  // Both keys go in or neither does, decided by memT; NaN fails this test too.
  if (r.memT > 0) {
    m.insert(QStringLiteral("memU"), r.memU);
    m.insert(QStringLiteral("memT"), r.memT);
  }
  m.insert(QStringLiteral("netDn"), r.netDn);
  m.insert(QStringLiteral("netUp"), r.netUp);
  if (read(r.netMs)) m.insert(QStringLiteral("netMs"), Machine::round1(r.netMs));
  // The level decides for muted as well, which has no failure value of its own.
  if (read(sound.level)) {
    m.insert(QStringLiteral("vol"), sound.level);
    m.insert(QStringLiteral("muted"), sound.muted);
  }
  return m;
}

QJsonObject StatsMessage::take(Machine& machine, const QByteArray& sink) {
  // Separate statements fix the sampling order, which C++ leaves open between the arguments of one
  // call.
  const Machine::Load load = machine.sample();
  const Machine::Sound sound = Machine::sound(sink);
  const Machine::Readings readings = machine.sensors();
  return build(load, sound, readings, machine.processes());
}
