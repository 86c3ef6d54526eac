/*
 * Tells whether a player is on the bus from a set filled by one ListNames call and by
 * NameOwnerChanged signals. The constructor subscribes and any() lists only afterwards, so a name
 * that comes or goes in between is still reported. Until the listing is in, signals wait in
 * `reported`; take() merges them, and from then on changed() edits the set directly. One mutex
 * guards all of this.
 */
#include "platform/media/bus_player_names.h"

#include "platform/dbus/signal_sink.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QStringList>
#include <QThread>

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kDaemon = QStringLiteral("org.freedesktop.DBus");

bool isPlayer(const QString& name) { return name.startsWith(kPrefix); }

}  // namespace

BusPlayerNames::BusPlayerNames(QDBusConnection connection)
    : connection_(std::move(connection)),
      names_(std::make_shared<Names>()),
      sink_(new DBusSignalSink([names = names_](const QDBusMessage& m) { names->changed(m); })) {
  if (QCoreApplication* app = QCoreApplication::instance()) sink_->moveToThread(app->thread());
  subscribed_ = connection_.connect(kDaemon, QStringLiteral("/org/freedesktop/DBus"), kDaemon,
                                    QStringLiteral("NameOwnerChanged"), sink_, SLOT(received(QDBusMessage)));
}

BusPlayerNames::~BusPlayerNames() {
  connection_.disconnect(kDaemon, QStringLiteral("/org/freedesktop/DBus"), kDaemon, QStringLiteral("NameOwnerChanged"),
                         sink_, SLOT(received(QDBusMessage)));
  sink_->deleteLater();
}

bool BusPlayerNames::connected() const { return connection_.isConnected(); }

std::optional<bool> BusPlayerNames::any(const QDeadlineTimer& deadline) {
  if (!subscribed_ || !connection_.isConnected()) return std::nullopt;
  {
    std::lock_guard guard(names_->lock);
    if (names_->listed) return !names_->players.empty();
  }
  // Called without the lock, so changed() can record signals during the wait. Two threads may both
  // list; take() ignores the second listing.
  const QDBusMessage reply = connection_.call(
      QDBusMessage::createMethodCall(kDaemon, QStringLiteral("/org/freedesktop/DBus"), kDaemon,
                                     QStringLiteral("ListNames")),
      QDBus::Block, static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  names_->take(reply.arguments().constFirst().toStringList());
  std::lock_guard guard(names_->lock);
  return !names_->players.empty();
}

void BusPlayerNames::Names::take(const QStringList& listing) {
  std::lock_guard guard(lock);
  if (listed) return;
  for (const QString& busName : listing) {
    const std::string name = busName.toStdString();
    if (isPlayer(busName) && !reported.contains(name)) players.insert(name);
  }
  // A reported name overrules the listing: if it was listed but its last report says gone, the
  // loop above skipped it and this one does not add it.
  for (const auto& [name, present] : reported)
    if (present) players.insert(name);
  reported.clear();
  listed = true;
}

void BusPlayerNames::Names::changed(const QDBusMessage& message) {
  const QVariantList args = message.arguments();
  if (args.size() != 3) return;
  const QString busName = args[0].toString();
  if (!isPlayer(busName)) return;
  const std::string name = busName.toStdString();
  // The signal carries the name, its old owner and its new owner; an empty new owner means the
  // name has left the bus.
  const bool present = !args[2].toString().isEmpty();
  std::lock_guard guard(lock);
  if (!listed) {
    reported[name] = present;
  } else if (present) {
    players.insert(name);
  } else {
    players.erase(name);
  }
}
