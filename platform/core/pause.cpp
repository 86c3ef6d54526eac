/*
 * Blocks its caller in a nested event loop until a timer ends.
 */
#include "platform/core/pause.h"

#include <QEventLoop>
#include <QTimer>

void Pause::serve(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}
