#pragma once

#include <QDBusMessage>
#include <QObject>

#include <functional>

// The receiver of D-Bus signal subscriptions (QDBusConnection::connect): each
// signal arrives whole, on the thread this object lives on.
class DBusSignalSink final : public QObject {
  Q_OBJECT

public:
  explicit DBusSignalSink(std::function<void(const QDBusMessage&)> handler, QObject* parent = nullptr);

public slots:
  void received(const QDBusMessage& message);

private:
  std::function<void(const QDBusMessage&)> handler_;
};
