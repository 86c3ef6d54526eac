#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>


// A stand-in for the desktop's StatusNotifierWatcher on a bus of the test's
// own: it says whether a host (a panel showing the items) is present, and
// records the items that register.
class StatusNotifierWatcher final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
  // False when the watcher's name cannot be had on `bus`.
  bool publish(QDBusConnection bus);

  bool hostRegistered() const { return host_; }
  // The panel comes or goes; the watcher announces it.
  void setHostRegistered(bool host);
  int protocolVersion() const { return 0; }
  // Each as "bus name" or "bus name/object path".
  QStringList items() const { return items_; }

public slots:
  void RegisterStatusNotifierItem(const QString& service);
  void RegisterStatusNotifierHost(const QString& service);

signals:
  void StatusNotifierItemRegistered(const QString& service);
  void StatusNotifierHostRegistered();
  void StatusNotifierHostUnregistered();

private:
  QStringList items_;
  bool host_ = true;
};
