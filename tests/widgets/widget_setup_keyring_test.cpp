// A locked item in the real GNOME Keyring: the test's own daemon on a session
// bus of the test's own, whose prompts gcr's mock prompter answers (gcr's own
// stand-in for the user at the system prompt, in libgcr-base-3). The
// collection is locked through the Secret Service, and the program's read
// unlocks it through the service's prompt.
#include "widgets/widget_setup.h"

#include "platform/core/serial_queue.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/spin.h"
#include "tests/widgets/setup_fixture.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>
#include <QUuid>

#include <dlfcn.h>

namespace {

// Before main: the test's own bus is this program's session bus, where
// libsecret finds the test's keyring and nothing of the desktop's.
PrivateSession session;

struct MockPrompter {
  using Start = const char* (*)();
  using ExpectPassword = void (*)(const char* password, const char* firstProperty, ...);
  using ExpectCancel = void (*)();
  using Expecting = int (*)();
  Start start = nullptr;
  ExpectPassword expectPassword = nullptr;
  ExpectCancel expectCancel = nullptr;
  Expecting expecting = nullptr;

  bool load() {
    void* gcr = dlopen("libgcr-base-3.so.1", RTLD_NOW);
    if (!gcr) return false;
    start = reinterpret_cast<Start>(dlsym(gcr, "gcr_mock_prompter_start"));
    expectPassword = reinterpret_cast<ExpectPassword>(dlsym(gcr, "gcr_mock_prompter_expect_password_ok"));
    expectCancel = reinterpret_cast<ExpectCancel>(dlsym(gcr, "gcr_mock_prompter_expect_password_cancel"));
    expecting = reinterpret_cast<Expecting>(dlsym(gcr, "gcr_mock_prompter_is_expecting"));
    return start && expectPassword && expectCancel && expecting;
  }
};

const QByteArray kPassword = "keyring-pw";

class KeyringUnlockTest : public SetupFixture {
protected:
  static void SetUpTestSuite() {
    if (session.bus.address().isEmpty() || !prompter().load()) return;
    const QString name = QString::fromUtf8(prompter().start());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), session.bus.address());
    env.insert(QStringLiteral("HOME"), home().path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home().path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home().path());
    // The daemon's own switch for the prompter it asks (its tests use it).
    env.insert(QStringLiteral("GNOME_KEYRING_TEST_PROMPTER"), name);
    daemon().setProcessEnvironment(env);
    daemon().start(QStringLiteral("gnome-keyring-daemon"),
                   {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!daemon().waitForStarted(10000)) return;
    daemon().write(kPassword);
    daemon().closeWriteChannel();
    spinUntil([] { return bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")); }, 30);
  }
  static void TearDownTestSuite() {
    daemon().kill();
    daemon().waitForFinished(10000);
  }

  void SetUp() override {
    SetupFixture::SetUp();
    if (!bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")))
      GTEST_SKIP() << "needs GNOME Keyring and gcr's mock prompter";
    keyring = std::make_shared<Credentials>("ZantovelTest-" + QUuid::createUuid().toString(QUuid::WithoutBraces));
  }

  static MockPrompter& prompter() {
    static MockPrompter p;
    return p;
  }
  static QProcess& daemon() {
    static QProcess process;
    return process;
  }
  static QTemporaryDir& home() {
    static QTemporaryDir dir;
    return dir;
  }
  static QDBusConnection bus() { return QDBusConnection::sessionBus(); }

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

  std::shared_ptr<Credentials> keyring;
};

TEST_F(KeyringUnlockTest, ALockedItemIsUnlockedThroughTheServicesPromptAndRead) {
  ASSERT_TRUE(keyring->store("steamKey", "K-7f3a"));
  ASSERT_TRUE(lockDefault());
  EXPECT_EQ(keyring->find("steamKey"), std::nullopt);
  EXPECT_TRUE(keyring->locked("steamKey"));
  EXPECT_FALSE(keyring->locked("discordSecret"));

  prompter().expectPassword(kPassword.constData(), nullptr);
  // Read on a queue, as the board feed reads it.
  WidgetSetup setup(file(), keyring);
  SerialQueue board(QStringLiteral("zantovel.board"));
  EXPECT_EQ(board.sync([&] { return setup.read("steamKey"); }), QStringLiteral("K-7f3a"));
  EXPECT_FALSE(prompter().expecting());
  EXPECT_FALSE(keyring->locked("steamKey"));
  EXPECT_EQ(keyring->find("steamKey"), QStringLiteral("K-7f3a"));
  keyring->store("steamKey", {});
}

TEST_F(KeyringUnlockTest, ARefusedUnlockLeavesTheItemInTheStore) {
  ASSERT_TRUE(keyring->store("discordToken", "tok-1"));
  ASSERT_TRUE(lockDefault());
  prompter().expectCancel();
  WidgetSetup setup(file(), keyring);
  EXPECT_EQ(setup.read("discordToken"), QString());
  EXPECT_FALSE(prompter().expecting());
  // Refused once: not asked again in this run.
  EXPECT_EQ(setup.read("discordToken"), QString());
  EXPECT_TRUE(keyring->locked("discordToken"));

  prompter().expectPassword(kPassword.constData(), nullptr);
  EXPECT_TRUE(keyring->unlock("discordToken"));
  EXPECT_EQ(keyring->find("discordToken"), QStringLiteral("tok-1"));
  keyring->store("discordToken", {});
}

}  // namespace
