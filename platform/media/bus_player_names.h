#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

class DBusSignalSink;
class QDBusMessage;
class QDeadlineTimer;


// The MPRIS player names on one bus, listed once and then kept up to date by
// the bus's own reports of names coming and going, so that asking again costs
// no call. The reports arrive on the main thread; asking works on any.
class BusPlayerNames final {
public:
  explicit BusPlayerNames(QDBusConnection connection);
  ~BusPlayerNames();
  BusPlayerNames(const BusPlayerNames&) = delete;
  BusPlayerNames& operator=(const BusPlayerNames&) = delete;

  // Whether the bus names a player; absent while the bus is gone or its first
  // listing has not answered within the deadline (it is asked again next time).
  std::optional<bool> any(const QDeadlineTimer& deadline);
  // False once the bus has gone away: a new connection needs a new watch.
  bool connected() const;

private:
  // Shared with the sink, whose reports may still be queued when this object
  // goes. Names are plain strings: none shares Qt data with another thread.
  struct Names {
    std::mutex lock;
    bool listed = false;
    std::set<std::string> players;
    // Before the listing is in: each name's last report, which is newer than
    // anything the listing may say about it.
    std::map<std::string, bool> reported;
    void changed(const QDBusMessage& message);
    void take(const QStringList& listing);
  };

  QDBusConnection connection_;
  std::shared_ptr<Names> names_;
  DBusSignalSink* sink_;  // lives on the main thread, deleted there
  bool subscribed_ = false;
};
