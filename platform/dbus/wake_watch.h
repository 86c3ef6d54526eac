#pragma once

#include <QObject>

#include <functional>

// Tells when the computer wakes from sleep: logind's PrepareForSleep(false)
// on the system bus. Lives on the main thread.
class WakeWatch final : public QObject {
  Q_OBJECT

public:
  explicit WakeWatch(std::function<void()> onWake, QObject* parent = nullptr);

private slots:
  void prepareForSleep(bool sleeping);

private:
  std::function<void()> onWake_;
};
