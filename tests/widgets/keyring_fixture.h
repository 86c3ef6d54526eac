#pragma once

// The real GNOME Keyring of a test's own: its daemon on the test program's
// session bus (define a PrivateSession before main), whose prompts gcr's mock
// prompter answers (gcr's own stand-in for the user at the system prompt, in
// libgcr-base-3).
#include "tests/support/spin.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QTemporaryDir>

#include <dlfcn.h>

struct MockPrompter {
  using Start = const char* (*)();
  using ExpectPassword = void (*)(const char* password, const char* firstProperty, ...);
  using ExpectCancel = void (*)();
  using Flag = int (*)();
  using SetDelay = void (*)(unsigned milliseconds);
  Start start = nullptr;
  ExpectPassword expectPassword = nullptr;
  ExpectCancel expectCancel = nullptr;
  // Whether an expected answer is still unused: one prompt uses one.
  Flag expecting = nullptr;
  // Whether a prompt is up now.
  Flag prompting = nullptr;
  // How long each prompt stays up before its answer.
  SetDelay delay = nullptr;

  bool load() {
    void* gcr = dlopen("libgcr-base-3.so.1", RTLD_NOW);
    if (!gcr) return false;
    start = reinterpret_cast<Start>(dlsym(gcr, "gcr_mock_prompter_start"));
    expectPassword = reinterpret_cast<ExpectPassword>(dlsym(gcr, "gcr_mock_prompter_expect_password_ok"));
    expectCancel = reinterpret_cast<ExpectCancel>(dlsym(gcr, "gcr_mock_prompter_expect_password_cancel"));
    expecting = reinterpret_cast<Flag>(dlsym(gcr, "gcr_mock_prompter_is_expecting"));
    prompting = reinterpret_cast<Flag>(dlsym(gcr, "gcr_mock_prompter_is_prompting"));
    delay = reinterpret_cast<SetDelay>(dlsym(gcr, "gcr_mock_prompter_set_delay_msec"));
    return start && expectPassword && expectCancel && expecting && prompting && delay;
  }
};

class PromptedKeyring {
public:
  static inline const QByteArray kPassword = "keyring-pw";

  // Starts the prompter and the daemon, its login keyring unlocked with
  // kPassword (or left locked: a daemon unlocked at its start keeps the
  // password and unlocks the keyring again without a prompt). A second call
  // starts the daemon again on the same files.
  static void start(const QString& busAddress, bool unlocked = true) {
    if (busAddress.isEmpty()) return;
    if (name().isEmpty()) {
      if (!prompter().load()) return;
      name() = QString::fromUtf8(prompter().start());
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    env.insert(QStringLiteral("HOME"), home().path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home().path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home().path());
    // The daemon's own switch for the prompter it asks (its tests use it).
    env.insert(QStringLiteral("GNOME_KEYRING_TEST_PROMPTER"), name());
    daemon().setProcessEnvironment(env);
    QStringList arguments{QStringLiteral("--foreground"), QStringLiteral("--components=secrets")};
    if (unlocked) arguments << QStringLiteral("--unlock");
    daemon().start(QStringLiteral("gnome-keyring-daemon"), arguments);
    if (!daemon().waitForStarted(10000)) return;
    if (unlocked) daemon().write(kPassword);
    daemon().closeWriteChannel();
    spinUntil([] { return up(); }, 30);
  }
  // Ends the daemon this program started, and waits until it left the bus.
  static void stop() {
    daemon().kill();
    daemon().waitForFinished(10000);
    spinUntil([] { return !up(); }, 30);
  }
  static bool up() { return bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")); }

  static MockPrompter& prompter() {
    static MockPrompter p;
    return p;
  }

  // Locks the collection that holds the items, as the desktop does at a new
  // login or when the user locks it.
  static bool lockDefault() {
    QDBusMessage alias = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    alias << QStringLiteral("default");
    const QDBusReply<QDBusObjectPath> collection = bus().call(alias);
    if (!collection.isValid() || collection.value().path() == QLatin1String("/")) return false;
    QDBusMessage lock = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{collection.value()});
    return bus().call(lock).type() == QDBusMessage::ReplyMessage;
  }

private:
  static QDBusConnection bus() { return QDBusConnection::sessionBus(); }
  static QString& name() {
    static QString n;
    return n;
  }
  static QProcess& daemon() {
    static QProcess process;
    return process;
  }
  static QTemporaryDir& home() {
    static QTemporaryDir dir;
    return dir;
  }
};
