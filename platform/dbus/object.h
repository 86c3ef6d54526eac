#pragma once

#include <QDBusVirtualObject>
#include <QVariantMap>

class QDBusMessage;

// An object we export by hand, with read-only properties. Calls of
// org.freedesktop.DBus.Properties are answered here from properties(); every
// other method call goes to answer(), and one it leaves unanswered (an
// invalid message) is left to Qt. Main thread only.
class DBusObject : public QDBusVirtualObject {
  Q_OBJECT

public:
  using QDBusVirtualObject::QDBusVirtualObject;

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) final;

protected:
  virtual QVariantMap properties() const = 0;
  virtual QDBusMessage answer(const QDBusMessage& call) = 0;

private:
  QDBusMessage propertiesAnswer(const QDBusMessage& call) const;
};
