#include "link/pair_gate.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// Wrong codes in a row, over all phones, that a code survives.
constexpr int kStrikes = 7;
// After each round of eight wrong codes no code is compared for a while, so
// that guessing six digits takes months instead of hours: the first pause, and
// the longest one the doubling reaches.
constexpr std::chrono::seconds kFirstPause{10};
constexpr std::chrono::seconds kLongestPause{300};

QString trimmed(const QString& given) {
  static const QString blanks = QStringLiteral(" \t\r\n");
  qsizetype from = 0, to = given.size();
  while (from < to && blanks.contains(given[from])) ++from;
  while (to > from && blanks.contains(given[to - 1])) --to;
  return given.mid(from, to - from);
}

}  // namespace

PairGate::PairGate(Clock clock, CodeChange changed)
    : clock_(std::move(clock)), changed_(std::move(changed)), code_(draw()) {}

QString PairGate::draw() {
  const quint32 number = QRandomGenerator::system()->bounded(1000000u);
  return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

void PairGate::newCode() {
  code_ = draw();
  if (changed_) changed_(code_);
}

void PairGate::clear() {
  strikes_ = 0;
  rounds_ = 0;
  pauseEnds_.reset();
}

bool PairGate::pausing() {
  if (pauseEnds_ && clock_() >= *pauseEnds_) pauseEnds_.reset();
  return pauseEnds_.has_value();
}

bool PairGate::admits(const QString& typed) {
  const QString given = trimmed(typed);
  // During a pause every code counts as wrong, and none as a strike.
  const bool paused = pausing();
  if (!paused && given == code_) {
    clear();
    return true;
  }
  if (!paused && ++strikes_ > kStrikes) {
    strikes_ = 0;
    newCode();
    const auto pause = kFirstPause * (1 << std::min(rounds_, 5));
    pauseEnds_ = clock_() + std::min<std::chrono::steady_clock::duration>(pause, kLongestPause);
    ++rounds_;
  }
  return false;
}

void PairGate::renew() {
  clear();
  newCode();
}
