#pragma once

#include <QDBusConnection>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QVersionNumber>

#include <cstdint>
#include <optional>
#include <vector>

// A fake bluetoothd (FakeBluez) as a process of its own on the bus at
// `address`, under "org.bluez", started through a program named "bluetoothd"
// in a folder of its own whose `--version` prints the chosen generation, as
// the real daemon's does. Its phones are driven from the test's process.
// Phones are numbered from 0 in the order they connect, anew at each start.
class FakeBluetoothd final {
public:
  explicit FakeBluetoothd(QString address);
  ~FakeBluetoothd();
  FakeBluetoothd(const FakeBluetoothd&) = delete;
  FakeBluetoothd& operator=(const FakeBluetoothd&) = delete;

  // Starts (again, after a stop) as that generation; true once it is on the bus.
  bool start(const QVersionNumber& generation);
  // Ends the process: its bus name goes, its phones with it.
  void stop();
  QString program() const { return folder_.path() + QStringLiteral("/bluetoothd"); }

  int connectPhone(int mtu = 185);
  void subscribe(int phone);
  void send(int phone, const QJsonObject& message, std::uint8_t id, int payload = 100);
  // Writes the chunks, each `size` bytes of `joined`, one after another.
  void writeEach(int phone, const QByteArray& joined, int size);
  std::vector<QJsonObject> messages(int phone);
  bool connected(int phone);
  int notifications(int phone);
  bool advertising();

private:
  QVariant call(const QString& method, const QVariantList& args = {});

  const QString address_;
  QTemporaryDir folder_;
  QProcess process_;
  std::optional<QDBusConnection> bus_;
};
