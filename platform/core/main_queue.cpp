/*
 * Creates the main thread's task loop on first use, from whichever thread asks, and never deletes
 * it.
 */
#include "platform/core/main_queue.h"

#include <QCoreApplication>

TaskLoop& Main::loop() {
  static TaskLoop* const loop = [] {
    auto* created = new TaskLoop;
    created->setObjectName(QStringLiteral("main"));
    created->moveToThread(QCoreApplication::instance()->thread());
    return created;
  }();
  return *loop;
}
