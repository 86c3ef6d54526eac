/*
 * Runs a KWin of the test's own with a virtual screen, on the session bus it is given and with its
 * files in a private folder. start() prepares the folder, the keyboard settings and the
 * environment before launching, then waits until the keyboard service appears on the bus. It
 * returns an empty text on success and otherwise the reason; the destructor ends the process.
 */
#include "tests/support/headless_kwin.h"

#include "tests/support/spin.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <unistd.h>

namespace {

// A loaded machine starts KWin slowly; nothing here depends on it.
constexpr double startSeconds = 60;

}  // namespace

// KWin gets ten seconds to quit by itself before it is killed. Waiting again after the kill lets
// the process be gone before its folder and the QProcess are destroyed.
HeadlessKwin::~HeadlessKwin() {
  if (kwin_.state() == QProcess::NotRunning) return;
  kwin_.terminate();
  if (!kwin_.waitForFinished(10000)) {
    kwin_.kill();
    kwin_.waitForFinished(10000);
  }
}

QString HeadlessKwin::start(const QString& sessionBus, const QByteArray& kxkbrc) {
  const QString installed = QStandardPaths::findExecutable(QStringLiteral("kwin_wayland"));
  if (installed.isEmpty()) return QStringLiteral("kwin_wayland is not installed");
  if (!files_.isValid()) return QStringLiteral("no folder for KWin");
  const QDir root(files_.path());
  for (const char* folder : {"bin", "config", "data", "cache", "runtime"}) root.mkpath(QString::fromLatin1(folder));
  // A runtime directory has to be open to its owner alone.
  QFile::setPermissions(root.filePath(QStringLiteral("runtime")), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                       QFileDevice::ExeOwner);
  // Debian gives kwin_wayland a file capability, which a container without
  // that capability cannot start; a copy has none. KWin takes its own Qt
  // platform only in a program named kwin_wayland.
  const QString binary = root.filePath(QStringLiteral("bin/kwin_wayland"));
  // QFile::copy does not overwrite, so a second start() on the same object ends here.
  if (!QFile::copy(installed, binary)) return QStringLiteral("kwin_wayland could not be copied");
  QFile config(root.filePath(QStringLiteral("config/kxkbrc")));
  if (!config.open(QIODevice::WriteOnly) || config.write(kxkbrc) != kxkbrc.size()) return QStringLiteral("no kxkbrc");
  // Closing writes out the buffered settings before KWin reads them.
  config.close();

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // With these left in, KWin could attach itself to the tester's desktop or take another Qt
  // platform.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CURRENT_DESKTOP"})
    env.remove(QString::fromLatin1(name));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), sessionBus);
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.filePath(QStringLiteral("runtime")));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
  env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
  kwin_.setProcessEnvironment(env);
  kwin_.setProcessChannelMode(QProcess::MergedChannels);
  kwin_.start(binary, {QStringLiteral("--virtual"), QStringLiteral("--no-lockscreen"), QStringLiteral("--socket"),
                       QStringLiteral("zantovel-kwin-%1").arg(getpid()), QStringLiteral("--width"), QStringLiteral("800"),
                       QStringLiteral("--height"), QStringLiteral("600")});
  if (!kwin_.waitForStarted(10000)) return QStringLiteral("KWin did not start");

  QDBusConnection watch = QDBusConnection::connectToBus(sessionBus, QStringLiteral("kwin-watch"));
  // The wait also ends when KWin exits, so an early crash does not cost the full sixty seconds.
  // That is why the process state is checked once more below.
  const bool up = spinUntil([&] {
    return kwin_.state() == QProcess::NotRunning ||
           watch.interface()->isServiceRegistered(QStringLiteral("org.kde.keyboard")).value();
  }, startSeconds);
  QDBusConnection::disconnectFromBus(QStringLiteral("kwin-watch"));
  if (up && kwin_.state() == QProcess::Running) return {};
  // Even empty output splits into one empty piece, so last() has something to return.
  const QList<QByteArray> said = kwin_.readAll().trimmed().split('\n');
  return QStringLiteral("KWin did not serve its layouts: ") + QString::fromUtf8(said.last());
}
