#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QStringList>

#include <atomic>


// A stand-in for the desktop's StatusNotifierWatcher on a bus of the test's
// own: it says whether a host (a panel showing the items) is present, and
// records the items that register.
class StatusNotifierWatcher final : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
  Q_PROPERTY(bool IsStatusNotifierHostRegistered READ answerHost)
  Q_PROPERTY(int ProtocolVersion READ protocolVersion)
  Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
  // False when the watcher's name cannot be had on `bus`.
  bool publish(QDBusConnection bus);

  bool hostRegistered() const { return host_; }
  // The panel comes or goes; the watcher announces it.
  void setHostRegistered(bool host);
  // Announces again whether a panel is there, as a panel's brief visit would.
  void announce();
  // How often a program has asked whether a panel is there.
  int hostQuestions() const { return questions_; }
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
  bool answerHost();

  QStringList items_;
  bool host_ = true;
  std::atomic<int> questions_{0};  // asked on the bus, read by the test
};
