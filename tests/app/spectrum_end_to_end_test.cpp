#include "tests/app/end_to_end_fixture.h"
#include "tests/support/private_display.h"

namespace {

// The program under test shows its windows on this program's own X server.
PrivateDisplay display;

// The spectrum and Discord widgets of the real program: a sine played into
// the desktop's default output, the Discord application beside the program
// on its loopback, and the credentials in a keyring on the test's own bus.
class SpectrumEndToEnd : public BluetoothEndToEnd {
protected:
  void SetUp() override {
    language_ = "en";
    companion_ = {fakeDiscord(), QStringLiteral("6463"), QStringLiteral("ada"),
                  QStringLiteral("Lobby")};
    const QString data = home_.path() + QStringLiteral("/data/Zantovel");
    QDir().mkpath(data);
    write(data + QStringLiteral("/widgets.txt"), "spectrum\ndiscord\n");
    // An old file's clear-text credentials, which the program moves into the keyring.
    write(data + QStringLiteral("/sources.json"),
          QJsonDocument(QJsonObject{{"discordId", "4711"}, {"discordSecret", "s3cret"}, {"discordToken", "t0ken"}})
              .toJson());
    BluetoothEndToEnd::SetUp();
  }

  void beforeLaunch(QProcessEnvironment& env, const QString&) override {
    QProcessEnvironment keyringEnv = env;
    keyringEnv.insert(QStringLiteral("HOME"), home_.path());
    const QString runtime = home_.path() + QStringLiteral("/run");
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    keyringEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    keyring_.setProcessEnvironment(keyringEnv);
    keyring_.setStandardOutputFile(QProcess::nullDevice());
    keyring_.setStandardErrorFile(QProcess::nullDevice());
    keyring_.start(QStringLiteral("gnome-keyring-daemon"), {"--foreground", "--unlock", "--components=secrets"});
    ASSERT_TRUE(keyring_.waitForStarted(10000));
    keyring_.write("pw");
    keyring_.closeWriteChannel();
    ASSERT_TRUE(spinUntil([&] { return panel_->interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); }, 30));
  }

  void TearDown() override {
    BluetoothEndToEnd::TearDown();
    if (keyring_.state() != QProcess::NotRunning) {
      keyring_.kill();
      keyring_.waitForFinished(10000);
    }
  }

  // The newest message of kind `t` that `holds`, once one has come.
  bool heard(int p, const char* t, const std::function<bool(const QJsonObject&)>& holds) {
    return spinUntil(
        [&] {
          const std::vector<QJsonObject> messages = fake_->messages(p);
          return std::any_of(messages.begin(), messages.end(),
                             [&](const QJsonObject& m) { return m.value("t") == QLatin1String(t) && holds(m); });
        },
        60);
  }

  QProcess keyring_;
};

QJsonArray row(int band, int value) {
  QJsonArray levels;
  for (int i = 0; i < 16; ++i) levels.append(i == band ? value : 0);
  return levels;
}

TEST_F(SpectrumEndToEnd, ThePhoneGetsTheLevelsOfTheDefaultOutputAndTheVoiceChannel) {
  const int p = phone();
  fake_->send(p, hello(kToken), 1);
  {
    SinePlayer sine(QStringLiteral("ci_sink"), 14, 0.1);
    EXPECT_TRUE(heard(p, "bars", [](const QJsonObject& m) { return m.value("v").toArray() == row(7, 79); }));
    EXPECT_TRUE(heard(p, "board", [](const QJsonObject& m) { return m.value("bars").toArray() == row(7, 79); }));
  }
  const std::size_t before = fake_->messages(p).size();
  EXPECT_TRUE(spinUntil(
      [&] {
        const std::vector<QJsonObject> messages = fake_->messages(p);
        return std::any_of(messages.begin() + before, messages.end(), [](const QJsonObject& m) {
          return m.value("t") == "bars" && m.value("v").toArray() == QJsonArray(row(0, 0));
        });
      },
      60));
  EXPECT_TRUE(heard(p, "board", [](const QJsonObject& m) {
    return m.value("discord").toObject() == QJsonObject({{"title", "ada"}, {"detail", "Lobby"}, {"missing", ""}});
  }));
  // The credentials left the file for the keyring.
  QFile sources(home_.path() + QStringLiteral("/data/Zantovel/sources.json"));
  ASSERT_TRUE(sources.open(QIODevice::ReadOnly));
  const QByteArray stored = sources.readAll();
  EXPECT_FALSE(stored.contains("t0ken"));
  EXPECT_FALSE(stored.contains("s3cret"));
}

}  // namespace
