#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Temperatures and graphics load from the kernel's /sys tree (its root is a
// parameter so that tests read fixture trees). Every value is as the kernel
// reports it, converted to degrees Celsius or percent; judging whether it is
// plausible is the caller's business.
class Sensors final {
 public:
  explicit Sensors(QString sysRoot = QStringLiteral("/sys"));

  // Every temperature input of the hardware monitors whose driver name is one
  // of `drivers`, monitor by monitor.
  std::vector<double> monitors(const QStringList& drivers) const;
  // The temperatures of the thermal zones whose type is one of `types`, in
  // the order of `types`, then zone by zone.
  std::vector<double> zones(const QStringList& types) const;
  // The busy percentages that graphics cards report, card by card.
  std::vector<double> busy() const;

 private:
  QString sys_;
};
