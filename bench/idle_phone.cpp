// A phone for the idle-cost measurement: a fake bluetoothd on the system bus
// the environment names, whose one phone connects when this program gets
// SIGUSR1, presents a token the program knows and then only listens. On
// SIGTERM it prints what the phone heard: the count of each kind and the
// last "stats" and "board", with their keys in order.
//   idle_phone TOKEN
#include "platform/bluez/bluez_peripheral.h"
#include "tests/fakes/fake_bluez.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <map>

namespace {

volatile std::sig_atomic_t g_connect = 0;
volatile std::sig_atomic_t g_end = 0;

void report(const std::vector<QJsonObject>& messages) {
  std::map<QString, int> counts;
  std::map<QString, QJsonObject> last;
  for (const QJsonObject& message : messages) {
    const QString kind = message.value(QLatin1String("t")).toString();
    ++counts[kind];
    last[kind] = message;
  }
  for (const auto& [kind, count] : counts) std::printf("phone heard %d %s\n", count, qPrintable(kind));
  for (const char* kind : {"stats", "board"}) {
    const auto found = last.find(QString::fromLatin1(kind));
    if (found == last.end()) continue;
    std::printf("phone last %s keys: %s\n", kind, qPrintable(found->second.keys().join(QLatin1Char(' '))));
    std::printf("phone last %s: %s\n", kind, QJsonDocument(found->second).toJson(QJsonDocument::Compact).constData());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: idle_phone TOKEN\n", stderr);
    return 2;
  }
  const QString token = QString::fromUtf8(argv[1]);
  const auto installed = BluezPeripheral::installedVersion();
  FakeBluez fake(installed ? *installed : QVersionNumber(5, 66), QStringLiteral("org.bluez"),
                 qEnvironmentVariable("DBUS_SYSTEM_BUS_ADDRESS"));
  fake.start();
  std::signal(SIGUSR1, [](int) { g_connect = 1; });
  std::signal(SIGTERM, [](int) { g_end = 1; });
  int phone = -1;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (g_connect && phone < 0 && fake.advertising()) {
      phone = fake.connectPhone(185);
      fake.subscribe(phone);
      fake.send(phone,
                {{QStringLiteral("t"), QStringLiteral("hello")}, {QStringLiteral("token"), token},
                 {QStringLiteral("phone"), QStringLiteral("idle")}, {QStringLiteral("name"), QStringLiteral("Phone")}},
                1);
    }
    if (g_end) {
      if (phone >= 0) report(fake.messages(phone));
      application.quit();
    }
  });
  poll.start(100);
  return application.exec();
}
