// The fake bluetoothd as a program of its own, so that the daemon the tested
// program finds on the bus is another process, started as "bluetoothd":
//   fake_bluetoothd --bus ADDRESS --generation 5.66
// Its phones are driven over the same bus through FakeBluetoothd's control
// service (tests/fakes/fake_bluetoothd.h).

#include "tests/fakes/fake_bluetoothd_control.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <cstdio>

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const QStringList args = application.arguments();
  const qsizetype bus = args.indexOf(QStringLiteral("--bus"));
  const qsizetype generation = args.indexOf(QStringLiteral("--generation"));
  if (bus < 0 || bus + 1 >= args.size() || generation < 0 || generation + 1 >= args.size()) {
    std::fputs("usage: fake_bluetoothd --bus ADDRESS --generation MAJOR.MINOR\n", stderr);
    return 2;
  }
  const QString address = args.at(bus + 1);
  FakeBluez fake(QVersionNumber::fromString(args.at(generation + 1)), QStringLiteral("org.bluez"), address);
  FakeBluetoothdControl control(fake);
  QDBusConnection connection = QDBusConnection::connectToBus(address, QStringLiteral("control"));
  if (!connection.registerObject(QStringLiteral("/"), &control, QDBusConnection::ExportAllSlots)) return 1;
  fake.start();
  // Last: the test waits for this name, by when the daemon is on the bus.
  if (!connection.registerService(FakeBluetoothdControl::kService)) return 1;
  return application.exec();
}
