/*
 * Polls the condition between rounds of event handling, testing it before the deadline, so it is
 * asked at least once even with zero seconds.
 */
#include "tests/support/spin.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

bool spinUntil(const std::function<bool()>& done, double seconds) {
  QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}
