/*
 * Plays the desktop portal's RemoteDesktop interface on a test bus, handling raw D-Bus messages
 * instead of exported slots. A client goes through CreateSession, SelectDevices and Start; each is
 * answered at once with a request path, and the outcome follows as a Response signal on that path.
 * started_ is set only by a successful Start and decides whether Notify calls are accepted. Public
 * settings choose the answers and their timing, while counters and lists keep what the client did.
 */
#include "tests/fakes/fake_portal.h"
#include "platform/dbus/values.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTimer>

#include <algorithm>
#include <ostream>

namespace {

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString serviceName = QStringLiteral("org.freedesktop.portal.Desktop");
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// A missing argument yields an empty map, so absent options read as their defaults.
QVariantMap mapAt(const QDBusMessage& message, int index) {
  const QVariantList args = message.arguments();
  if (args.size() <= index) return {};
  return DbusValues::map(args.at(index));
}

QString pathAt(const QDBusMessage& message, int index) {
  const QVariantList args = message.arguments();
  return args.size() > index ? qvariant_cast<QDBusObjectPath>(args.at(index)).path() : QString();
}

// Turns a unique bus name into a path element: ":1.42" becomes "1_42".
QString senderPart(QString name) {
  if (name.startsWith(u':')) name.remove(0, 1);
  return name.replace(u'.', u'_');
}

// Numbers the connections, so that each portal in the process gets one of its own:
// "fake-portal-1", then "fake-portal-2".
int connections = 0;

}  // namespace

FakePortal::FakePortal(const QString& address, uint version)
    : bus_(QDBusConnection::connectToBus(address, QStringLiteral("fake-portal-%1").arg(++connections))),
      version_(version) {}

FakePortal::~FakePortal() {
  unpublish();
  QDBusConnection::disconnectFromBus(bus_.name());
}

bool FakePortal::publish() {
  // SubPath also routes messages for the paths below to handleMessage, which Close on a session's
  // path depends on.
  return bus_.registerVirtualObject(desktopPath, this, QDBusConnection::SubPath) &&
         bus_.registerService(serviceName);
}

void FakePortal::unpublish() {
  bus_.unregisterService(serviceName);
  bus_.unregisterObject(desktopPath, QDBusConnection::UnregisterTree);
  // After publishing again, input is refused until a client has gone through Start once more.
  started_ = false;
}

QString FakePortal::introspect(const QString&) const { return {}; }

// Sender ":1.42" with the token "t1" gives "/org/freedesktop/portal/desktop/request/1_42/t1". The
// client can work this out beforehand and subscribe before it makes the call.
QString FakePortal::requestPath(const QDBusMessage& message, const QVariantMap& options) const {
  return desktopPath + QStringLiteral("/request/") + senderPart(message.service()) + u'/' +
         options.value(QStringLiteral("handle_token")).toString();
}

void FakePortal::respond(const QString& request, uint response, const QVariantMap& results) {
  QDBusMessage signal =
      QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
  signal << response << results;
  bus_.send(signal);
}

// Returns true once a message has been dealt with, its reply sent or scheduled; false leaves it to
// Qt as unhandled.
bool FakePortal::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  const QString member = message.member();
  if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties") && member == QLatin1String("Get")) {
    // Argument 0 is the interface and argument 1 the property's name.
    const QString name = message.arguments().value(1).toString();
    if (name == QLatin1String("version"))
      bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(version_))));
    else if (name == QLatin1String("AvailableDeviceTypes"))
      bus_.send(message.createReply(QVariant::fromValue(QDBusVariant(3u))));
    else
      bus_.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("no such property")));
    return true;
  }
  if (message.interface() == sessionInterface && member == QLatin1String("Close")) {
    // Closing any other session path is acknowledged but leaves the current session running.
    if (message.path() == sessionPath_) started_ = false;
    bus_.send(message.createReply());
    return true;
  }
  if (message.interface() != remoteDesktop) return false;

  if (member == QLatin1String("CreateSession")) {
    const QVariantMap options = mapAt(message, 0);
    const QString request = requestPath(message, options);
    sessionPath_ = desktopPath + QStringLiteral("/session/") + senderPart(message.service()) + u'/' +
                   options.value(QStringLiteral("session_handle_token")).toString();
    // One session is held at a time: a new one replaces path and owner, and input needs a fresh
    // Start.
    sessionOwner_ = message.service();
    started_ = false;
    bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    // As the real portal does, the handle comes as a string.
    respond(request, 0, {{QStringLiteral("session_handle"), sessionPath_}});
    return true;
  }
  if (member == QLatin1String("SelectDevices")) {
    const QVariantMap options = mapAt(message, 1);
    selections_.push_back(options);
    // A restore token is issued later only when the portal is at least version 2 and the client
    // asked for mode 2.
    persist_ = version_ >= 2 && options.value(QStringLiteral("persist_mode")).toUInt() == 2;
    const QString request = requestPath(message, options);
    // The reply goes out before the signal on the same connection, so the client knows the request
    // path when the Response comes.
    bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
    respond(request, selectAnswer, {});
    return true;
  }
  if (member == QLatin1String("Start")) {
    startSession(message);
    return true;
  }
  if (member.startsWith(QLatin1String("Notify"))) {
    QVariantList args = message.arguments();
    // Both the session path and the calling connection must match those of CreateSession.
    const bool ours = pathAt(message, 0) == sessionPath_ && message.service() == sessionOwner_;
    // Drops the session handle and the options, leaving the event's own values, such as a keysym
    // and its state.
    args = args.mid(2);
    const bool refused = member == QLatin1String("NotifyKeyboardKeysym") && !args.isEmpty() &&
                         std::find(refusedKeysyms.begin(), refusedKeysyms.end(), args.at(0).toInt()) !=
                             refusedKeysyms.end();
    const QDBusMessage reply = !started_ || !ours || refused
                                   ? message.createErrorReply(QDBusError::AccessDenied, QStringLiteral("not allowed"))
                                   : message.createReply();
    // Only accepted events are recorded, and on arrival, even when their reply is delayed.
    if (reply.type() == QDBusMessage::ReplyMessage) notified_.push_back({member, args});
    if (!answerLater) {
      bus_.send(reply);
      return true;
    }
    // Counts calls that arrive while an earlier one still awaits its reply: three sent at once
    // give two overlaps.
    if (unanswered_++ > 0) ++overlaps_;
    QTimer::singleShot(1, &context_, [this, reply] {
      --unanswered_;
      bus_.send(reply);
    });
    return true;
  }
  return false;
}

void FakePortal::startSession(const QDBusMessage& message) {
  ++starts_;
  parents_ << message.arguments().value(1).toString();
  const QString request = requestPath(message, mapAt(message, 2));
  bus_.send(message.createReply(QVariant::fromValue(QDBusObjectPath(request))));
  // Must be set before finishStart, which takes the request path from here.
  pendingStart_ = request;
  // A token this portal issued and nobody used yet restores the grant without a dialog.
  const QString offered = selections_.empty()
                              ? QString()
                              : selections_.back().value(QStringLiteral("restore_token")).toString();
  // A token works once: "restore-1" skips the dialog the first time, and offering it again leads
  // to the dialog like an unknown token.
  if (version_ >= 2 && !offered.isEmpty() && tokens_.contains(offered) && !spent_.contains(offered)) {
    spent_ << offered;
    return finishStart(0);
  }
  ++dialogs_;
  // The request stays pending until the test calls answer().
  if (holdStart) return;
  if (lookMs <= 0) return finishStart(startAnswer);
  // Goes through answer() because the test may have answered meanwhile; pendingStart_ is then
  // empty and the timer does nothing.
  QTimer::singleShot(lookMs, &context_, [this] { answer(startAnswer); });
}

void FakePortal::answer(uint response) {
  if (pendingStart_) finishStart(response);
}

void FakePortal::finishStart(uint response) {
  // Taking the path out also clears it, so a request gets one Response. Callers must make sure
  // that one is pending.
  const QString request = *std::exchange(pendingStart_, std::nullopt);
  QVariantMap results;
  if (response == 0) {
    results.insert(QStringLiteral("devices"), devices);
    if (persist_) {
      // Tokens are never removed, so the size gives a new number each time: "restore-1", then
      // "restore-2".
      tokens_ << QStringLiteral("restore-%1").arg(tokens_.size() + 1);
      results.insert(QStringLiteral("restore_token"), tokens_.constLast());
    }
    started_ = true;
  }
  respond(request, response, results);
}

void FakePortal::close() {
  // Before the first CreateSession there is no path to send the signal from.
  if (sessionPath_.isEmpty()) return;
  started_ = false;
  QDBusMessage signal = QDBusMessage::createSignal(sessionPath_, sessionInterface, QStringLiteral("Closed"));
  signal << QVariantMap();
  bus_.send(signal);
}

// Prints integers in hexadecimal, as keysyms are usually written, and other values as text: an int
// 65293 and an unsigned 1 give "NotifyKeyboardKeysym(0xff0d, 1)".
std::ostream& operator<<(std::ostream& out, const FakePortal::Notify& notify) {
  QStringList args;
  for (const QVariant& arg : notify.args)
    args << (arg.typeId() == QMetaType::Int ? QStringLiteral("0x%1").arg(arg.toInt(), 0, 16) : arg.toString());
  return out << notify.method.toStdString() << '(' << args.join(QStringLiteral(", ")).toStdString() << ')';
}
