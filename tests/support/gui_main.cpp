#include "platform/core/main_queue.h"
#include "platform/core/module.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  Module::Testing::setFolder(ZANTOVEL_BUILD_MODULES);
  QApplication application(argc, argv);
  // The main thread's task loop is made on that thread, before any queue hops
  // there: made first from a queue, it would be handed over through Qt's own
  // events.
  Main::loop();
  return RUN_ALL_TESTS();
}
