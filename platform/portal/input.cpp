#include "platform/portal/input.h"

#include "platform/core/pause.h"
#include "platform/dbus/signal_sink.h"
#include "platform/dbus/wait.h"
#include "platform/core/files.h"
#include "platform/dbus/values.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace {

const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");
const QString sessionInterface = QStringLiteral("org.freedesktop.portal.Session");

// Device types of SelectDevices and Start.
constexpr uint keyboardDevice = 1;
constexpr uint pointerDevice = 2;
// Grants kept until the user takes them back (version 2 of the interface).
constexpr uint persistUntilRevoked = 2;
// The portal answers input calls at once; a portal that hangs must not hold typing for long.
constexpr int eventAnswerMs = 1000;
// A restore token is a short opaque text; anything longer is not one of them.
constexpr qsizetype tokenLimit = 4096;

// The portal documents the session handle as an object path; its own
// implementation sends it as a string.
std::optional<QDBusObjectPath> objectPath(const QVariant& value) {
  const QString path =
      value.canConvert<QDBusObjectPath>() && value.typeId() == qMetaTypeId<QDBusObjectPath>()
          ? qvariant_cast<QDBusObjectPath>(value).path()
          : value.toString();
  if (!path.startsWith(u'/')) return std::nullopt;
  return QDBusObjectPath(path);
}

// The window the dialog belongs to, in the portal's notation: ours where one
// is shown, so that the desktop puts the dialog over it and not anywhere.
// Through XWayland (or on X11) by its X window; Qt 6.4 hands out no
// xdg-foreign handle of a native Wayland window, so there none is named.
QString parentWindow() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return {};
  QWindow* window = QGuiApplication::focusWindow();
  if (!window) {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    const auto shown = std::find_if(windows.begin(), windows.end(), [](const QWindow* w) {
      return w->isVisible() && (w->type() == Qt::Window || w->type() == Qt::Dialog) && !w->title().isEmpty();
    });
    if (shown != windows.end()) window = *shown;
  }
  if (!window) return {};
  return QStringLiteral("x11:") + QString::number(window->winId(), 16);
}

}  // namespace

const QString PortalInput::keycodeEvent = QStringLiteral("NotifyKeyboardKeycode");
const QString PortalInput::keysymEvent = QStringLiteral("NotifyKeyboardKeysym");
const QString PortalInput::buttonEvent = QStringLiteral("NotifyPointerButton");

PortalInput::PortalInput(Place place) : place_(std::move(place)) {
  // The portal going away takes its sessions and pending dialogs with it.
  owner_ = new QDBusServiceWatcher(place_.service, place_.bus, QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(owner_, &QDBusServiceWatcher::serviceUnregistered, owner_, [this] {
    if (state_ == State::started) closed();
    else if (state_ == State::starting) fail(Ending::absent);
  });
}

PortalInput::~PortalInput() {
  delete context_;
  delete owner_;
}

bool PortalInput::trusted() const { return state_ == State::started && (devices_ & keyboardDevice); }

bool PortalInput::pointer() const { return state_ == State::started && (devices_ & pointerDevice); }

bool PortalInput::starting() const { return state_ == State::starting; }

void PortalInput::start() {
  if (state_ == State::starting || trusted()) return;
  // A session the user allowed the pointer only cannot type: asking again
  // replaces it.
  if (state_ == State::started) fail(Ending::none);
  enter(State::starting);
  resuming_ = false;
  tokenOffered_ = false;
  ++run_;
  // Receivers of an earlier run may still be on the stack of the signal that ended it.
  if (context_) context_->deleteLater();
  context_ = new QObject;
  QDBusPendingCallWatcher* watcher = askVersion();
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_, [this, watcher, run = run_] {
    if (run != run_ || state_ != State::starting) return;
    const QDBusMessage reply = watcher->reply();
    if (watcher->isError() || reply.arguments().isEmpty()) return fail(Ending::absent);
    versionKnown(qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toUInt());
  });
}

void PortalInput::offer() {
  if (!offered_) start();
}

void PortalInput::resume() {
  if (state_ != State::idle) return;
  if (!storedToken()) return probe();
  start();
  resuming_ = true;
}

// Asks for the version alone, which opens no dialog: whether "Freigabe
// öffnen" has a dialog to open is then known before the first input.
void PortalInput::probe() {
  if (!context_) context_ = new QObject;
  QDBusPendingCallWatcher* watcher = askVersion();
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_, [this, watcher, run = run_] {
    // A start since then tells for itself.
    if (run != run_ || state_ != State::idle) return;
    if (watcher->isError() || watcher->reply().arguments().isEmpty()) ending_ = Ending::absent;
  });
}

// The interface's version property; the watcher belongs to this run's context.
QDBusPendingCallWatcher* PortalInput::askVersion() {
  QDBusMessage get = QDBusMessage::createMethodCall(place_.service, desktopPath,
                                                    QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get.setArguments({remoteDesktop, QStringLiteral("version")});
  return new QDBusPendingCallWatcher(place_.bus.asyncCall(get), context_);
}

bool PortalInput::await(int milliseconds) {
  if (state_ != State::starting) return trusted();
  QEventLoop loop;
  waits_.push_back(&loop);
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
  std::erase(waits_, &loop);
  return trusted();
}

void PortalInput::enter(State state) {
  const bool settled = state_ == State::starting && state != State::starting;
  state_ = state;
  if (settled)
    for (QEventLoop* loop : waits_) loop->quit();
}

void PortalInput::versionKnown(uint version) {
  version_ = version;
  // A portal that keeps no grants would show its dialog at launch.
  if (resuming_ && version_ < 2) {
    QFile::remove(place_.tokenFile);
    return fail(Ending::none);
  }
  request(QStringLiteral("CreateSession"), {},
          {{QStringLiteral("session_handle_token"), QStringLiteral("zantovel%1").arg(++serial_)}},
          [this](uint response, const QVariantMap& results) {
            if (response != 0) return fail(Ending::absent);
            created(results);
          });
}

void PortalInput::created(const QVariantMap& results) {
  const std::optional<QDBusObjectPath> session = objectPath(results.value(QStringLiteral("session_handle")));
  if (!session) return fail(Ending::absent);
  session_ = *session;
  auto* sink = new DBusSignalSink(
      [this, run = run_](const QDBusMessage&) {
        if (run == run_) closed();
      },
      context_);
  place_.bus.connect(place_.service, session_.path(), sessionInterface, QStringLiteral("Closed"), sink,
                     SLOT(received(QDBusMessage)));
  QVariantMap options{{QStringLiteral("types"), keyboardDevice | pointerDevice}};
  if (version_ >= 2) {
    options.insert(QStringLiteral("persist_mode"), persistUntilRevoked);
    if (const std::optional<QString> token = storedToken()) {
      options.insert(QStringLiteral("restore_token"), *token);
      tokenOffered_ = true;
    }
  }
  request(QStringLiteral("SelectDevices"), {QVariant::fromValue(session_)}, options,
          [this](uint response, const QVariantMap&) {
            if (response != 0) return startedWith(response, {}, false);
            selected();
          });
}

void PortalInput::selected() {
  // From here the user may see the dialog: a refused input does not bring it
  // back until a granted session has ended.
  offered_ = true;
  request(QStringLiteral("Start"), {QVariant::fromValue(session_), parentWindow()}, {},
          [this](uint response, const QVariantMap& results) { startedWith(response, results, true); });
}

// `asked`: the answer is Start's, given in the dialog; else SelectDevices'.
void PortalInput::startedWith(uint response, const QVariantMap& results, bool asked) {
  // A token is good for one start only: whatever the answer, the file keeps
  // the new token or none.
  const QString token = results.value(QStringLiteral("restore_token")).toString();
  if (response == 0 && version_ >= 2 && !token.isEmpty() && token.size() <= tokenLimit) storeToken(token);
  else if (tokenOffered_ || response == 0) QFile::remove(place_.tokenFile);
  if (response != 0) return fail(asked ? Ending::refused : Ending::absent);
  devices_ = results.contains(QStringLiteral("devices")) ? results.value(QStringLiteral("devices")).toUInt()
                                                          : keyboardDevice | pointerDevice;
  ending_ = Ending::granted;
  enter(State::started);
}

void PortalInput::fail(Ending why) {
  if (!session_.path().isEmpty()) {
    // A half-made session is closed on the portal's side too.
    place_.bus.call(QDBusMessage::createMethodCall(place_.service, session_.path(), sessionInterface,
                                                   QStringLiteral("Close")),
                    QDBus::NoBlock);
  }
  session_ = {};
  devices_ = 0;
  ending_ = why;
  enter(State::idle);
}

void PortalInput::closed() {
  const bool wasStarted = state_ == State::started;
  session_ = {};
  devices_ = 0;
  enter(State::idle);
  // The user took a grant back (or the desktop ended it): the next refused
  // input asks again.
  if (wasStarted) offered_ = false;
}

void PortalInput::request(const QString& method, QVariantList args, QVariantMap options,
                          std::function<void(uint, const QVariantMap&)> answered) {
  const QString token = QStringLiteral("zantovel%1").arg(++serial_);
  options.insert(QStringLiteral("handle_token"), token);
  const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/") + senderPart() + u'/' + token;
  // Subscribed before the call, so that an answer given at once is not missed;
  // only the portal's own signals reach the receiver.
  auto* sink = new DBusSignalSink(
      [this, run = run_, answered](const QDBusMessage& signal) {
        // Answers for a run that has ended mean nothing any more.
        if (run != run_ || state_ != State::starting) return;
        const QVariantList values = signal.arguments();
        if (values.size() < 2) return answered(2, {});
        answered(values.at(0).toUInt(), DbusValues::map(values.at(1)));
      },
      context_);
  place_.bus.connect(place_.service, path, requestInterface, QStringLiteral("Response"), sink,
                     SLOT(received(QDBusMessage)));
  QDBusMessage call = QDBusMessage::createMethodCall(place_.service, desktopPath, remoteDesktop, method);
  args << options;
  call.setArguments(args);
  auto* watcher = new QDBusPendingCallWatcher(place_.bus.asyncCall(call), context_);
  QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context_, [this, watcher, sink, path, run = run_] {
    if (run != run_ || state_ != State::starting) return;
    const QDBusMessage reply = watcher->reply();
    if (watcher->isError() || reply.arguments().isEmpty()) return fail(Ending::absent);
    // Portals older than handle tokens answer on a path of their own choosing.
    const QString given = qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
    if (!given.isEmpty() && given != path)
      place_.bus.connect(place_.service, given, requestInterface, QStringLiteral("Response"), sink,
                         SLOT(received(QDBusMessage)));
  });
}

bool PortalInput::send(const std::vector<Event>& events) {
  if (state_ != State::started) return false;
  // The portal runs every call in a worker thread of its own, so calls sent
  // without waiting reach the desktop in any order: each one goes out only
  // once the one before it has answered.
  std::vector<Event> held;
  for (const Event& event : events) {
    const std::optional<bool> down = pressing(event);
    // A press whose answer is lost may still have reached the desktop: it
    // counts as held from the moment it goes out.
    if (down == true) held.push_back({event.method, {event.args.at(0), released}});
    if (!answered(event)) return letGo(held);
    if (event.settleMs > 0) Pause::serve(event.settleMs);
    if (down != false) continue;
    const auto same = std::find_if(held.begin(), held.end(), [&](const Event& e) {
      return e.method == event.method && e.args.at(0) == event.args.at(0);
    });
    if (same != held.end()) held.erase(same);
  }
  return true;
}

bool PortalInput::answered(const Event& event) {
  // A session that ended while an earlier call waited takes no more.
  if (state_ != State::started) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(place_.service, desktopPath, remoteDesktop, event.method);
  call.setArguments(QVariantList{QVariant::fromValue(session_), QVariantMap()} + event.args);
  return DbusWait::answer(place_.bus, call, eventAnswerMs).has_value();
}

// Releases what a failed exchange left pressed, last pressed first, so that
// no key stays down or repeats; the answer is false whatever they answer.
bool PortalInput::letGo(std::vector<Event>& held) {
  for (auto e = held.rbegin(); e != held.rend(); ++e) answered(*e);
  held.clear();
  return false;
}

// Other events (motion) neither press nor release.
std::optional<bool> PortalInput::pressing(const Event& event) {
  const bool pressable = event.method == keycodeEvent || event.method == keysymEvent || event.method == buttonEvent;
  if (!pressable || event.args.size() != 2) return std::nullopt;
  return event.args.at(1).toUInt() != released;
}

std::optional<QString> PortalInput::storedToken() const {
  const std::optional<QByteArray> bytes = Files::read(place_.tokenFile);
  if (!bytes) return std::nullopt;
  const QString token = QString::fromUtf8(*bytes).trimmed();
  if (token.isEmpty() || token.size() > tokenLimit) return std::nullopt;
  return token;
}

void PortalInput::storeToken(const QString& token) const {
  // The token reopens the right to send input without asking: only its owner may read it.
  Files::writePrivate(place_.tokenFile, token.toUtf8());
}

// The sender part of request paths: our unique name without the colon, dots
// as underscores.
QString PortalInput::senderPart() const {
  QString name = place_.bus.baseService();
  if (name.startsWith(u':')) name.remove(0, 1);
  return name.replace(u'.', u'_');
}

PortalInput& PortalInput::shared() {
  static PortalInput input({QDBusConnection::sessionBus(), QStringLiteral("org.freedesktop.portal.Desktop"),
                            Files::mainFile(QStringLiteral("remote-desktop-token.txt"))});
  return input;
}
