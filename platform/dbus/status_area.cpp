#include "platform/dbus/status_area.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString kWatcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString kWatcherPath = QStringLiteral("/StatusNotifierWatcher");
// The first answer decides what start-up shows; later ones only switch.
constexpr int kFirstAnswerMs = 1500;
// An XEmbed tray tells nobody when it appears; it is looked for this often.
constexpr int kTrayPollMs = 2000;

QDBusMessage hostQuestion() {
  QDBusMessage call = QDBusMessage::createMethodCall(kWatcher, kWatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                     QStringLiteral("Get"));
  call << kWatcher << QStringLiteral("IsStatusNotifierHostRegistered");
  return call;
}

bool hostAnswer(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toBool();
}

}  // namespace

StatusArea::StatusArea(std::function<void()> onChange, std::function<bool()> trayOwned, QObject* parent)
    : QObject(parent), onChange_(std::move(onChange)), trayOwned_(std::move(trayOwned)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (bus.isConnected()) {
    auto* watch = new QDBusServiceWatcher(kWatcher, bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(watch, &QDBusServiceWatcher::serviceOwnerChanged, this, &StatusArea::hostChanged);
    for (const char* signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
      bus.connect(kWatcher, kWatcherPath, kWatcher, QString::fromLatin1(signal), this, SLOT(hostChanged()));
    host_ = hostAnswer(bus.call(hostQuestion(), QDBus::Block, kFirstAnswerMs));
  }
  tray_ = trayOwned_();
  trayPoll_.setInterval(kTrayPollMs);
  connect(&trayPoll_, &QTimer::timeout, this, &StatusArea::lookForTray);
  pollWhileNeeded();
}

void StatusArea::hostChanged() { askWatcher(); }

void StatusArea::askWatcher() {
  auto* pending = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(hostQuestion()), this);
  connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
    call->deleteLater();
    setHost(hostAnswer(call->reply()));
  });
}

void StatusArea::setHost(bool host) {
  const bool hostBefore = host_, trayBefore = tray_;
  host_ = host;
  // The tray was not looked for while a host was there.
  if (!host_) tray_ = trayOwned_();
  pollWhileNeeded();
  report(hostBefore, trayBefore);
}

void StatusArea::lookForTray() {
  const bool trayBefore = tray_;
  tray_ = trayOwned_();
  report(host_, trayBefore);
}

// While a host is registered the area is there whatever the tray does, so
// the tray is looked for only without one.
void StatusArea::pollWhileNeeded() {
  if (host_)
    trayPoll_.stop();
  else if (!trayPoll_.isActive())
    trayPoll_.start();
}

void StatusArea::report(bool hostBefore, bool trayBefore) {
  if ((host_ != hostBefore || tray_ != trayBefore) && onChange_) onChange_();
}
