/*
 * Checks the JSON object that StatsMessage::build makes from the load, the sound, the readings and
 * the process list. everything() supplies a full set of good readings; one test compares the whole
 * message built from it, another spoils one value at a time, and the last builds from defaults.
 * Together they fix which keys stay and which vanish with a failed reading.
 */
#include "machine/stats_message.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

Machine::Readings everything() {
  Machine::Readings r;
  // The digits are chosen around the rounding to one decimal: 41.25 goes up to 41.3, 41.24 down to
  // 41.2, and 12.04 to 12.0. The rate 1234.5678 must come through unrounded.
  r.cpuC = 41.25;
  r.gpu = 12.04;
  r.gpuC = 41.24;
  r.memU = 4177428480;
  r.memT = 17179869184;
  r.netDn = 1234.5678;
  r.netUp = 0;
  r.netMs = 12.345;
  return r;
}

TEST(StatsMessage, CarriesEveryReadingWithTheTemperaturesLoadAndPingRounded) {
  const QJsonArray procs{QJsonObject{{QStringLiteral("n"), QStringLiteral("cc1plus")},
                                     {QStringLiteral("c"), 99.5},
                                     {QStringLiteral("m"), 12.5}}};
  const QJsonObject m = StatsMessage::build({12.3, 45.6, 78.9}, {44, true}, everything(), procs);
  const QJsonObject expected{
      {QStringLiteral("t"), QStringLiteral("stats")},
      {QStringLiteral("cpu"), 12.3},
      {QStringLiteral("mem"), 45.6},
      {QStringLiteral("disk"), 78.9},
      {QStringLiteral("procs"), procs},
      {QStringLiteral("cpuC"), 41.3},
      {QStringLiteral("gpu"), 12.0},
      {QStringLiteral("gpuC"), 41.2},
      {QStringLiteral("memU"), 4177428480.0},
      {QStringLiteral("memT"), 17179869184.0},
      {QStringLiteral("netDn"), 1234.5678},
      {QStringLiteral("netUp"), 0.0},
      {QStringLiteral("netMs"), 12.3},
      {QStringLiteral("vol"), 44.0},
      {QStringLiteral("muted"), true},
  };
  EXPECT_EQ(m, expected);
}

TEST(StatsMessage, FailedReadingsLeaveTheirKeysOut) {
  struct Case {
    void (*spoil)(Machine::Readings&, Machine::Sound&);
    QStringList gone;
  };
  const double nan = std::nan("");
  // Static, so that the lambdas can use it without capturing; one with a capture would not convert
  // to the plain function pointer in Case. The loop sets it to -1 and then NaN, and both must
  // count as a failed reading.
  static double spoilt = -1;
  const Case cases[] = {
      {[](Machine::Readings& r, Machine::Sound&) { r.cpuC = spoilt; }, {QStringLiteral("cpuC")}},
      {[](Machine::Readings& r, Machine::Sound&) { r.gpu = spoilt; }, {QStringLiteral("gpu")}},
      {[](Machine::Readings& r, Machine::Sound&) { r.gpuC = spoilt; }, {QStringLiteral("gpuC")}},
      {[](Machine::Readings& r, Machine::Sound&) { r.netMs = spoilt; }, {QStringLiteral("netMs")}},
      {[](Machine::Readings& r, Machine::Sound&) { r.memT = 0; }, {QStringLiteral("memU"), QStringLiteral("memT")}},
      {[](Machine::Readings& r, Machine::Sound&) { r.memT = spoilt; }, {QStringLiteral("memU"), QStringLiteral("memT")}},
      {[](Machine::Readings&, Machine::Sound& s) { s.level = spoilt; }, {QStringLiteral("vol"), QStringLiteral("muted")}},
  };
  for (double value : {-1.0, nan}) {
    spoilt = value;
    for (const Case& c : cases) {
      Machine::Readings r = everything();
      Machine::Sound s{50, false};
      c.spoil(r, s);
      const QJsonObject m = StatsMessage::build({}, s, r, {});
      for (const QString& key : c.gone) EXPECT_FALSE(m.contains(key)) << key.toStdString() << " " << value;
      // A full message has 15 keys, so a spoilt `memT` must leave 13: the named keys go and
      // nothing else does.
      EXPECT_EQ(m.size(), 15 - c.gone.size()) << c.gone.join(',').toStdString() << " " << value;
    }
  }
}

TEST(StatsMessage, RatesAndTheLoadAreAlwaysThere) {
  Machine::Readings r;  // nothing read at all
  const QJsonObject m = StatsMessage::build({}, {}, r, {});
  // keys() comes back sorted, hence the alphabetical list.
  EXPECT_EQ(m.keys(), (QStringList{QStringLiteral("cpu"), QStringLiteral("disk"), QStringLiteral("mem"),
                                   QStringLiteral("netDn"), QStringLiteral("netUp"), QStringLiteral("procs"),
                                   QStringLiteral("t")}));
  EXPECT_EQ(m[QStringLiteral("netDn")].toDouble(), 0);
  EXPECT_TRUE(m[QStringLiteral("procs")].toArray().isEmpty());
}

}  // namespace
