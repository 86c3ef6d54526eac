#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The six-digit code a phone types to pair, and its guard against guessing:
// seven wrong codes in a row, over all phones, keep the code; the eighth draws
// a new one and starts a pause in which no code is compared, doubling with
// each further round up to five minutes. Used on one queue only.
class PairGate final {
public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using CodeChange = std::function<void(const QString& code)>;

  // Draws the first code without reporting it. `changed` hears every code
  // drawn after it; `clock` is monotonic.
  PairGate(Clock clock, CodeChange changed);

  const QString& code() const { return code_; }

  // Whether `given`, blanks around it ignored, is the code outside a pause.
  // A right one clears the strikes and the rounds; a wrong one outside a pause
  // is a strike.
  bool admits(const QString& given);
  // A new code, counted from scratch: no strikes, no pause, no rounds.
  void renew();

private:
  static QString draw();
  void newCode();
  void clear();
  bool pausing();

  const Clock clock_;
  const CodeChange changed_;
  QString code_;
  int strikes_ = 0;
  int rounds_ = 0;  // rounds of eight wrong codes since the last reset
  std::optional<std::chrono::steady_clock::time_point> pauseEnds_;
};
