/*
 * Runs a headless GNOME desktop as child processes on the two buses given, with one temporary
 * runtime folder for their sockets, settings and cookies. The compositor has to come first: its
 * start yields the X display and cookie that environment() then passes to the services and to
 * clients. The services follow one by one, each awaited by its bus name. Readiness is polled with
 * spinUntil, and the waits for a process to come up also end when it exits, so the state is
 * checked again afterwards. A failed compositor start returns its reason as text; a failed service
 * leaves it in problem_.
 */
#include "tests/app/wayland_stack.h"

#include "tests/support/ibus_daemons.h"
#include "tests/support/spin.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

#include <signal.h>
#include <unistd.h>

namespace {

// Where scripts/install-deps unpacks the portals.
const QString unpacked = QStringLiteral(ZANTOVEL_PORTAL_ROOT);

// Starting services wait a while on a loaded machine; nothing here depends on it.
constexpr double startSeconds = 60;

}  // namespace

// The process id in the display's name keeps test programs that run at the same time apart.
WaylandStack::WaylandStack(QString sessionBus, QString systemBus, Compositor compositor)
    : sessionBus_(std::move(sessionBus)), systemBus_(std::move(systemBus)), compositor_(compositor),
      waylandName_(QStringLiteral("zantovel-%1").arg(getpid())) {
  // Reads the member, since the parameter has been moved from. Qt keeps connections by name, so
  // this fixed one allows a single stack at a time in a program.
  watch_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(sessionBus_, QStringLiteral("stack-watch")));
}

// Ends the portals before the compositor they are clients of. IBus comes after the shell, which
// could otherwise put another daemon in place of the one just ended.
WaylandStack::~WaylandStack() {
  for (QProcess* process : {&portal_, &portalGnome_, &mutter_, &accessibilityLauncher_}) stop(*process);
  stopIBus();
  // disconnectFromBus only drops Qt's own reference; the connection closes once no QDBusConnection
  // object holds it, so this one goes first.
  watch_.reset();
  QDBusConnection::disconnectFromBus(QStringLiteral("stack-watch"));
}

// Gives the process ten seconds to end on SIGTERM, then kills it. One that never started returns
// at once, so the destructor may run after a start that failed at any step.
void WaylandStack::stop(QProcess& process) {
  if (process.state() == QProcess::NotRunning) return;
  process.terminate();
  if (!process.waitForFinished(10000)) {
    process.kill();
    process.waitForFinished(10000);
  }
}

// Put together anew at each call from what is known by then. Before the compositor is up there is
// no X display or cookie, and the values inherited from the surrounding desktop are removed so
// that no child reaches that one by mistake.
QProcessEnvironment WaylandStack::environment() const {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus_);
  env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus_);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime_.path());
  env.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
  env.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), QStringLiteral("GNOME"));
  env.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandName_);
  if (display_.isEmpty()) env.remove(QStringLiteral("DISPLAY"));
  else env.insert(QStringLiteral("DISPLAY"), display_);
  // Xwayland lets in only the clients that hold mutter's cookie.
  const QStringList cookies =
      QDir(runtime_.path()).entryList({QStringLiteral(".mutter-Xwaylandauth.*")}, QDir::Files | QDir::Hidden);
  // The end of the cookie's file name differs from run to run, hence the pattern above; its
  // leading dot makes the file hidden, so QDir::Hidden is needed to find it.
  if (cookies.isEmpty()) env.remove(QStringLiteral("XAUTHORITY"));
  else env.insert(QStringLiteral("XAUTHORITY"), runtime_.filePath(cookies.constFirst()));
  return env;
}

QString WaylandStack::startCompositor() {
  if (!runtime_.isValid()) return QStringLiteral("no runtime folder");
  // The XDG rules ask for a runtime folder that its owner alone can enter, mode 0700.
  QFile::setPermissions(runtime_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const bool shell = compositor_ == Compositor::gnomeShellWithIBus;
  if (shell)
    if (const QString ibus = startIBus(); !ibus.isEmpty()) return ibus;
  QProcessEnvironment env = environment();
  // The compositor creates this display and must not be told to connect to it as a client.
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  // Where IBus writes the address its clients find it by.
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), ibusConfig());
  if (shell) {
    // Has to be in place before the shell starts, which looks for its extensions and their
    // settings then.
    if (const QString probe = installProbe(); !probe.isEmpty()) return probe;
    env.insert(QStringLiteral("XDG_DATA_HOME"), runtime_.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
  }
  mutter_.setProcessEnvironment(env);
  mutter_.setProcessChannelMode(QProcess::MergedChannels);
  const QString program = shell ? QStringLiteral("gnome-shell") : QStringLiteral("mutter");
  // The display's name is given rather than left to the compositor, so that environment() and the
  // socket check below know it beforehand.
  mutter_.start(program, {QStringLiteral("--headless"), QStringLiteral("--wayland"), QStringLiteral("--virtual-monitor"),
                          QStringLiteral("1280x1024"), QStringLiteral("--wayland-display"), waylandName_});
  if (!mutter_.waitForStarted(10000)) return program + QStringLiteral(" is not installed");
  // Xwayland's display is the last thing mutter names before it serves.
  const QRegularExpression named(QStringLiteral("Using public X11 display (:[0-9]+)"));
  const QString socket = runtime_.filePath(waylandName_);
  // Output arrives in pieces, so the pattern runs over all of it each round. A line ending in
  // "display :1" sets display_ to ":1"; until one matches, the capture and display_ stay empty.
  // The socket must exist as well before clients can connect.
  const bool up = spinUntil([&] {
    mutterOutput_ += mutter_.readAll();
    display_ = named.match(QString::fromUtf8(mutterOutput_)).captured(1);
    return mutter_.state() == QProcess::NotRunning || (!display_.isEmpty() && QFile::exists(socket));
  }, startSeconds);
  // The wait also succeeds when the process has ended, so only a running one counts as started.
  if (up && mutter_.state() == QProcess::Running) {
    if (shell && !hideOverview()) return QStringLiteral("GNOME Shell kept its overview over the windows");
    return {};
  }
  const QStringList said = QString::fromUtf8(mutterOutput_).split(u'\n', Qt::SkipEmptyParts);
  return program + QStringLiteral(" did not start: ") + (said.isEmpty() ? QStringLiteral("no output") : said.last());
}

QString WaylandStack::ibusConfig() const { return runtime_.filePath(QStringLiteral("config")); }

// Returns an empty string once the daemon serves, else the reason. Runs before the compositor, so
// the daemon's environment has no DISPLAY yet.
QString WaylandStack::startIBus() {
  if (QStandardPaths::findExecutable(QStringLiteral("ibus-daemon")).isEmpty())
    return QStringLiteral("ibus is not installed (scripts/install-deps)");
  QProcessEnvironment env = environment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), ibusConfig());
  ibus_.setProcessEnvironment(env);
  ibus_.setProcessChannelMode(QProcess::MergedChannels);
  ibus_.start(QStringLiteral("ibus-daemon"), {QStringLiteral("--panel"), QStringLiteral("disable")});
  if (!ibus_.waitForStarted(10000)) return QStringLiteral("ibus-daemon did not start");
  // The daemon writes its address file when it can be reached, so the file is the sign to go on.
  // An early exit ends the wait too, and the second condition turns it into a failure.
  if (spinUntil([&] { return !IBusDaemons::writtenUnder(ibusConfig()).empty() || ibus_.state() == QProcess::NotRunning; }, startSeconds) &&
      ibus_.state() == QProcess::Running)
    return {};
  return QStringLiteral("ibus-daemon did not serve: ") + QString::fromUtf8(ibus_.readAll()).right(400);
}

// Ours, and the one GNOME Shell puts in its place once Xwayland is up (it
// restarts IBus with XIM for X11 clients).
void WaylandStack::stopIBus() {
  stop(ibus_);
  IBusDaemons::endUnder(ibusConfig());
}

QString WaylandStack::installProbe() {
  const QString name = QStringLiteral("shell-probe@zantovel.test");
  // GNOME Shell wants an extension's folder named exactly like its uuid, and the same name is
  // enabled in the settings below. QFile::copy does not overwrite, so this works once per runtime
  // folder.
  const QString folder = runtime_.filePath(QStringLiteral("data/gnome-shell/extensions/")) + name;
  if (!QDir().mkpath(folder)) return QStringLiteral("no folder for the shell's probe");
  for (const char* file : {"metadata.json", "extension.js"})
    if (!QFile::copy(QStringLiteral(ZANTOVEL_APP_FIXTURES "/") + name + u'/' + QLatin1String(file),
                     folder + u'/' + QLatin1String(file)))
      return QStringLiteral("the shell's probe could not be copied");
  // Read by GLib's keyfile backend, which needs no settings service on the bus.
  const QString settings = ibusConfig() + QStringLiteral("/glib-2.0/settings");
  QFile keyfile(settings + QStringLiteral("/keyfile"));
  // The folder is made first, as opening a file does not create its parents. The group is the
  // settings' path without its outer slashes, the value a GVariant list. The text reaches the disk
  // when keyfile goes out of scope, before the shell starts.
  if (!QDir().mkpath(settings) || !keyfile.open(QIODevice::WriteOnly) ||
      keyfile.write("[org/gnome/shell]\nenabled-extensions=['" + name.toUtf8() + "']\n") < 0)
    return QStringLiteral("GNOME Shell's settings could not be written");
  return {};
}

bool WaylandStack::activate(const QString& title) {
  if (compositor_ != Compositor::gnomeShellWithIBus) return true;
  QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("app.zantovel.ShellProbe"),
                                                     QStringLiteral("/app/zantovel/ShellProbe"),
                                                     QStringLiteral("app.zantovel.ShellProbe"), QStringLiteral("Activate"));
  call.setArguments({title});
  const QDBusMessage answer = watch_->call(call);
  // An error reply, or one without arguments, counts as not activated.
  return answer.type() == QDBusMessage::ReplyMessage && answer.arguments().value(0).toBool();
}

bool WaylandStack::hideOverview() {
  if (compositor_ != Compositor::gnomeShellWithIBus) return true;
  if (!spinUntil([&] { return watch_->interface()->isServiceRegistered(QStringLiteral("org.gnome.Shell")); }, startSeconds))
    return false;
  // Get and Set both begin with the interface and the property's name; `tail` adds the new value
  // for Set and is empty for Get.
  const auto property = [&](const QString& method, const QVariantList& tail) {
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.gnome.Shell"), QStringLiteral("/org/gnome/Shell"),
                                                       QStringLiteral("org.freedesktop.DBus.Properties"), method);
    call.setArguments(QVariantList{QStringLiteral("org.gnome.Shell"), QStringLiteral("OverviewActive")} + tail);
    return watch_->call(call);
  };
  // A failed Get counts as shown, so a missing answer never passes for a closed overview.
  const auto shown = [&] {
    const QDBusMessage answer = property(QStringLiteral("Get"), {});
    return answer.type() != QDBusMessage::ReplyMessage || answer.arguments().value(0).value<QDBusVariant>().variant().toBool();
  };
  // The shell opens it at the end of its start; closed before, it would open
  // over the windows shown meanwhile, which then have no focus.
  if (!overviewOpened_) overviewOpened_ = spinUntil(shown, startSeconds);
  // The reply to Set is not looked at; reading the property back decides, and Set is sent again
  // each round until it reads false. The value is wrapped in a QDBusVariant because Properties.Set
  // takes a variant.
  return spinUntil([&] {
    property(QStringLiteral("Set"), {QVariant::fromValue(QDBusVariant(false))});
    return !shown();
  }, startSeconds);
}

// Gives up as soon as `owner` exits instead of using up the whole wait. On failure the message
// takes the process's unread output, which a later readAll no longer returns.
bool WaylandStack::waitForName(const QString& name, QProcess& owner) {
  if (spinUntil([&] { return owner.state() == QProcess::NotRunning || watch_->interface()->isServiceRegistered(name); },
                startSeconds) &&
      owner.state() != QProcess::NotRunning)
    return true;
  problem_ = name + QStringLiteral(" did not appear: ") + QString::fromUtf8(owner.readAll()).right(400);
  return false;
}

// Needs a running compositor, whose displays go into each environment here.
bool WaylandStack::startServices() {
  accessibilityLauncher_.setProcessEnvironment(environment());
  accessibilityLauncher_.setProcessChannelMode(QProcess::MergedChannels);
  accessibilityLauncher_.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                               {QStringLiteral("--launch-immediately"), QStringLiteral("--a11y=1")});
  if (!waitForName(QStringLiteral("org.a11y.Bus"), accessibilityLauncher_)) return false;
  const QDBusMessage address = watch_->call(QDBusMessage::createMethodCall(
      QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus"),
      QStringLiteral("GetAddress")));
  accessibility_ = address.arguments().value(0).toString();

  const QString libexec = unpacked + QStringLiteral("/usr/libexec/");
  if (!QFile::exists(libexec + QStringLiteral("xdg-desktop-portal"))) {
    problem_ = QStringLiteral("the portals are not unpacked in ") + unpacked + QStringLiteral(" (scripts/install-deps --tests)");
    return false;
  }
  // The unpacked portals are not in the system's folders, so their settings schemas and portal
  // descriptions are pointed to by hand.
  QProcessEnvironment env = environment();
  env.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), unpacked + QStringLiteral("/usr/share/glib-2.0/schemas"));
  env.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), unpacked + QStringLiteral("/usr/share/xdg-desktop-portal/portals"));
  portalGnome_.setProcessEnvironment(env);
  portalGnome_.setProcessChannelMode(QProcess::MergedChannels);
  portalGnome_.start(libexec + QStringLiteral("xdg-desktop-portal-gnome"));
  // The backend owns its name before the frontend starts, which reaches its backends by bus name.
  if (!waitForName(QStringLiteral("org.freedesktop.impl.portal.desktop.gnome"), portalGnome_)) return false;
  portal_.setProcessEnvironment(env);
  portal_.setProcessChannelMode(QProcess::MergedChannels);
  portal_.start(libexec + QStringLiteral("xdg-desktop-portal"));
  return waitForName(QStringLiteral("org.freedesktop.portal.Desktop"), portal_);
}

// Adds to the buffer that startCompositor() filled, so the output read during the start is still
// included.
QString WaylandStack::compositorOutput() {
  mutterOutput_ += mutter_.readAll();
  return QString::fromUtf8(mutterOutput_);
}

QString WaylandStack::portalGnomeOutput() {
  portalGnomeOutput_ += portalGnome_.readAll();
  return QString::fromUtf8(portalGnomeOutput_);
}
