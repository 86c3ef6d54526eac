// A desktop panel for the idle-cost measurement: a StatusNotifierWatcher with
// a host on the session bus, so the program runs as it does on a desktop
// with a status area. Runs until it is stopped.
#include "tests/fakes/status_notifier_watcher.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  StatusNotifierWatcher watcher;
  if (!watcher.publish(QDBusConnection::sessionBus())) return 1;
  return app.exec();
}
