#include "link/radio.h"
#include "platform/bluez/bluez_peripheral.h"
#include "tests/fakes/fake_bluez.h"
#include "tests/link/data_home.h"
#include "tests/support/spin.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

#include <unistd.h>

namespace {

const QString kToken = QStringLiteral("5B0C5A2E-8A51-4F0B-9D6E-2C1F7A3B9E40");

QJsonObject msg(std::initializer_list<std::pair<QString, QJsonValue>> fields) {
  QJsonObject o;
  for (const auto& [k, v] : fields) o.insert(k, v);
  return o;
}

std::vector<QString> kinds(const std::vector<QJsonObject>& messages) {
  std::vector<QString> list;
  for (const QJsonObject& m : messages) list.push_back(m.value(QLatin1String("t")).toString());
  return list;
}

// The link over the BlueZ peripheral, against a bluetoothd that gives every
// phone its own socket, so a phone is heard before it subscribes. A token is
// on file from an earlier pairing.
class RadioOverBluez : public testing::Test {
protected:
  static QString serviceName() { return QStringLiteral("org.bluez.test%1").arg(::getpid()); }

  void SetUp() override {
    fake.start();
    PairStore store;
    store.add(kToken);
    BluezSettings settings;
    settings.service = serviceName();
    settings.version = QVersionNumber(5, 79);
    RadioModel model;
    model.seen = [this](const QString&, const QString&) { ++seen; };
    RadioDesk desk;
    desk.inject = [this](const QString& text) {  // main thread
      typed.push_back(text);
      return true;
    };
    radio = std::make_shared<Radio>(store, QStringLiteral("Desk"), BluezPeripheral::factory(settings), model, desk);
    radio->onCodeChange = [this](const QString& c) {
      std::lock_guard guard(lock);
      code = c;
    };
    radio->start();
    ASSERT_TRUE(spinUntil([&] { return fake.advertising(); }, 30));
  }
  void TearDown() override { radio.reset(); }

  QString currentCode() {
    std::lock_guard guard(lock);
    return code;
  }

  DataHome home;
  FakeBluez fake{QVersionNumber(5, 79), serviceName()};
  std::shared_ptr<Radio> radio;
  std::mutex lock;
  QString code;
  std::atomic<int> seen{0};
  std::vector<QString> typed;
};

TEST_F(RadioOverBluez, APhoneThatPairedWithoutSubscribingIsAStrangerWhenItComesBack) {
  const int p = fake.connectPhone();
  fake.send(p, msg({{"t", "pair"}, {"code", currentCode()}}), 1);
  ASSERT_TRUE(spinUntil([&] { return seen.load() == 1; }, 30));
  // Half a message is left when the connection ends.
  const QByteArray hello = QJsonDocument(msg({{"t", "hello"}, {"token", kToken}})).toJson(QJsonDocument::Compact);
  const auto halves = PhoneChunks::split(hello, 9, static_cast<int>(hello.size() / 2 + 1));
  ASSERT_EQ(halves.size(), 2u);
  fake.write(p, halves[0], 0, true);
  ASSERT_TRUE(spinUntil([&] { return fake.answers(p).size() == 1; }, 30));
  fake.hangUp(p);

  fake.reconnect(p);
  fake.subscribe(p);
  // Heard once it has subscribed (and long after the old connection's end).
  fake.send(p, msg({{"t", "hello"}}), 5);
  ASSERT_TRUE(spinUntil([&] { return !fake.messages(p).empty(); }, 30));
  fake.send(p, msg({{"t", "send"}, {"id", "1"}, {"text", "x"}}), 2);
  fake.write(p, halves[1]);
  fake.send(p, msg({{"t", "hello"}, {"token", kToken}}), 3);
  ASSERT_TRUE(spinUntil([&] { return fake.messages(p).size() >= 2; }, 30));
  fake.send(p, msg({{"t", "send"}, {"id", "2"}, {"text", "y"}}), 4);
  ASSERT_TRUE(spinUntil([&] { return fake.messages(p).size() >= 3; }, 30));
  EXPECT_EQ(kinds(fake.messages(p)), (std::vector<QString>{"needPair", "ready", "sent"}));
  EXPECT_EQ(fake.messages(p).back().value(QLatin1String("id")).toString(), QStringLiteral("2"));
  EXPECT_EQ(typed, std::vector<QString>{"y"});
}

// Every phone has its own notification budget; a stranger that floods the
// link used to have every refusal queued ahead of the paired phone's answer.
TEST_F(RadioOverBluez, AStrangersFloodLeavesThePairedPhoneAnswered) {
  const int paired = fake.connectPhone();
  fake.subscribe(paired);
  fake.send(paired, msg({{"t", "hello"}, {"token", kToken}}), 1);
  ASSERT_TRUE(spinUntil([&] { return fake.messages(paired).size() == 1; }, 30));
  const int stranger = fake.connectPhone();
  fake.subscribe(stranger);
  fake.send(stranger, msg({{"t", "hello"}}), 1);
  ASSERT_TRUE(spinUntil([&] { return fake.messages(stranger).size() == 1; }, 30));

  constexpr int kFlood = 2000;
  const QByteArray hello = PhoneChunks::split(R"({"t":"hello"})", 2, 100).front();
  const QByteArray pair = PhoneChunks::split(R"({"t":"pair","code":"x"})", 3, 100).front();
  for (int i = 0; i < kFlood; ++i) {
    fake.write(stranger, hello);
    fake.write(stranger, pair);
  }
  fake.send(paired, msg({{"t", "send"}, {"id", "1"}, {"text", "x"}}), 2);
  ASSERT_TRUE(spinUntil([&] { return fake.messages(paired).size() == 2; }, 120));
  EXPECT_EQ(kinds(fake.messages(paired)), (std::vector<QString>{"ready", "sent"}));
  // Before it, the stranger heard only what its own pace let through, not an
  // answer to every write.
  EXPECT_LT(fake.notifications(stranger), 2 * kFlood);
}

}  // namespace
