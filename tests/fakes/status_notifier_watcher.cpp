/*
 * Answers on a bus as the tray's watcher: callers register items and ask whether a host is there,
 * while the test flips that answer and reads back the items and the number of questions.
 */
#include "tests/fakes/status_notifier_watcher.h"

#include <QDBusMessage>

// Exports the object before claiming the name, so whoever sees the name appear can already call
// it.
bool StatusNotifierWatcher::publish(QDBusConnection bus) {
  return bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties |
                                QDBusConnection::ExportAllSignals) &&
         bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

void StatusNotifierWatcher::RegisterStatusNotifierItem(const QString& service) {
  // An item may name only its path; then its bus name is the caller's.
  const QString item = service.startsWith(QLatin1Char('/')) ? message().service() + service : service;
  items_.append(item);
  emit StatusNotifierItemRegistered(item);
}

void StatusNotifierWatcher::RegisterStatusNotifierHost(const QString&) {}

void StatusNotifierWatcher::setHostRegistered(bool host) {
  // Setting the same value again emits nothing.
  if (host == host_) return;
  host_ = host;
  announce();
}

void StatusNotifierWatcher::announce() {
  if (host_) emit StatusNotifierHostRegistered();
  else emit StatusNotifierHostUnregistered();
}

bool StatusNotifierWatcher::answerHost() {
  ++questions_;
  return host_;
}
