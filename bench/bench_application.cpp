/*
 * Builds the application on the first call and returns that same pointer afterwards.
 */
#include "bench/bench_application.h"

#include <QApplication>

QApplication* benchApplication() {
  // QApplication keeps using argc and argv, so they must outlive it.
  static int argc = 1;
  static char name[] = "zantovel_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* const app = [] {
    // Must precede the constructor, which reads it.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return app;
}
