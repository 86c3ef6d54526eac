/*
 * Settles which process of a session is the running one and carries a later start's token to it.
 * After Claim::taken, askToShow() can call Show on the owner, whose registered object passes the
 * token to the stored handler.
 */
#include "platform/dbus/single_instance.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

namespace {

// A running program that does not answer within this is taken as busy, not as absent.
constexpr int kShowTimeoutMs = 1500;

}  // namespace

SingleInstance::Claim SingleInstance::claim() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
  if (!daemon) return Claim::noBus;
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply = daemon->registerService(
      QString::fromLatin1(kName), QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
  if (!reply.isValid()) return Claim::noBus;
  // With DontQueueService, a name held by another process yields ServiceNotRegistered, a valid
  // reply that means taken. Only a failed call counts as noBus.
  return reply.value() == QDBusConnectionInterface::ServiceRegistered ? Claim::owned : Claim::taken;
}

QString SingleInstance::launchToken() {
  const QString wayland = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
  return !wayland.isEmpty() ? wayland : qEnvironmentVariable("DESKTOP_STARTUP_ID");
}

bool SingleInstance::askToShow(const QString& token) {
  QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kName), QString::fromLatin1(kPath),
                                                     QString::fromLatin1(kName), QStringLiteral("Show"));
  call << token;
  // A time-out or an error reply comes back as an ErrorMessage, so both give false.
  return QDBusConnection::sessionBus().call(call, QDBus::Block, kShowTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

SingleInstance::SingleInstance(std::function<void(const QString&)> show, QObject* parent) : QObject(parent), show_(std::move(show)) {
  // ExportAllSlots makes Show callable, under the interface name from Q_CLASSINFO that askToShow()
  // addresses.
  QDBusConnection::sessionBus().registerObject(QString::fromLatin1(kPath), this, QDBusConnection::ExportAllSlots);
}

SingleInstance::~SingleInstance() { QDBusConnection::sessionBus().unregisterObject(QString::fromLatin1(kPath)); }

void SingleInstance::Show(const QString& token) {
  if (show_) show_(token);
}
