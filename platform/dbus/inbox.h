#pragma once

#include <QDBusVirtualObject>

#include <functional>
#include <memory>

class SerialQueue;

// Receives every method call for a subtree of object paths and hands it to a
// serial queue, whichever thread QtDBus delivers it on. The handler answers
// (or not) later with the connection's send(); nothing is answered for it.
class DBusInbox final : public QDBusVirtualObject {
  Q_OBJECT

public:
  using Handler = std::function<void(const QDBusMessage& message)>;
  // The handler runs on `queue` until close() or destruction.
  DBusInbox(SerialQueue& queue, Handler handler);
  ~DBusInbox() override;

  // Stops handing calls on; calls already handed on are dropped too.
  void close();

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;
  QString introspect(const QString& path) const override;

private:
  struct Target {
    SerialQueue& queue;
    Handler handler;
  };
  std::shared_ptr<Target> target_;
  std::weak_ptr<Target> weak_;
};
