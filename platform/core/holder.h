#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>
#include <semaphore>

// The result box of a bounded wait, shared (through a shared_ptr) by the
// waiting thread and its worker. The worker fills one field and calls
// finish(); the waiter reads the fields only when wait() said true, so a worker
// that finishes after the time limit writes into a box nobody reads.
struct Holder {
  std::optional<QByteArray> data;
  std::optional<QString> text;

  void finish() { done_.release(); }
  bool wait(double seconds) {
    return done_.try_acquire_for(std::chrono::duration<double>(seconds));
  }

private:
  std::binary_semaphore done_{0};
};
