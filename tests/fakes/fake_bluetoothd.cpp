/*
 * Runs a fake Bluetooth daemon as a process of its own and steers it over D-Bus. start() writes a
 * launcher script, runs it and waits until the daemon's control name is on the bus; after that the
 * small methods at the end each turn into one blocking call() to it. The bus connection is opened
 * at the first start and kept over restarts, and stop() uses it to see the name go.
 */
#include "tests/fakes/fake_bluetoothd.h"

#include "tests/fakes/fake_bluetoothd_control.h"
#include "tests/support/spin.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QJsonDocument>

namespace {

const QString kClient = QStringLiteral("fake-bluetoothd-client");

}  // namespace

FakeBluetoothd::FakeBluetoothd(QString address) : address_(std::move(address)) {}

FakeBluetoothd::~FakeBluetoothd() {
  // Needs bus_ for its wait, so it comes before the reset.
  stop();
  bus_.reset();
  QDBusConnection::disconnectFromBus(kClient);
}

bool FakeBluetoothd::start(const QVersionNumber& generation) {
  stop();
  // The daemon runs under the launcher's name (exec -a), so its command line
  // names the launcher, as the real daemon's names its program.
  QFile launcher(program());
  if (!launcher.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  // Asked for --version, the script only prints the generation, for example 5.66; otherwise exec
  // replaces the shell, so process_ holds the daemon itself and terminate() reaches it.
  launcher.write(QStringLiteral("#!/bin/bash\n"
                                "if [ \"$1\" = --version ]; then echo %1; exit 0; fi\n"
                                "exec -a \"$0\" '%2' \"$@\"\n")
                     .arg(generation.toString(), QStringLiteral(FAKE_BLUETOOTHD))
                     .toUtf8());
  // Closing writes out the buffer, and Linux refuses to execute a file still open for writing.
  launcher.close();
  launcher.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                          QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process_.start(program(), {QStringLiteral("--bus"), address_, QStringLiteral("--generation"), generation.toString()});
  if (!process_.waitForStarted(10000)) return false;
  if (!bus_) bus_ = QDBusConnection::connectToBus(address_, kClient);
  // A started process may not serve yet; calls are answered only once it owns its name.
  return spinUntil([&] { return bus_->interface()->isServiceRegistered(FakeBluetoothdControl::kService).value(); }, 30);
}

void FakeBluetoothd::stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  if (!process_.waitForFinished(10000)) {
    process_.kill();
    process_.waitForFinished(10000);
  }
  // Until the bus has seen it go, the next start could meet its names.
  if (bus_) spinUntil([&] { return !bus_->interface()->isServiceRegistered(FakeBluetoothdControl::kService).value(); }, 30);
}

// Without a connection, or with a reply that has no arguments, the result is an invalid QVariant,
// which the callers below convert to 0, false or an empty list.
QVariant FakeBluetoothd::call(const QString& method, const QVariantList& args) {
  if (!bus_) return {};
  QDBusMessage message = QDBusMessage::createMethodCall(FakeBluetoothdControl::kService, QStringLiteral("/"),
                                                        FakeBluetoothdControl::kInterface, method);
  message.setArguments(args);
  const QDBusMessage reply = bus_->call(message, QDBus::Block, 30000);
  return reply.arguments().value(0);
}

int FakeBluetoothd::connectPhone(int mtu) { return call(QStringLiteral("ConnectPhone"), {mtu}).toInt(); }
void FakeBluetoothd::subscribe(int phone) { call(QStringLiteral("Subscribe"), {phone}); }
void FakeBluetoothd::send(int phone, const QJsonObject& message, std::uint8_t id, int payload) {
  call(QStringLiteral("Send"),
       {phone, QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)), int(id), payload});
}
void FakeBluetoothd::writeEach(int phone, const QByteArray& joined, int size) {
  call(QStringLiteral("WriteEach"), {phone, joined, size});
}
// Each message travels as JSON text; one that is no object becomes an empty object, so the count
// and order stay.
std::vector<QJsonObject> FakeBluetoothd::messages(int phone) {
  std::vector<QJsonObject> list;
  for (const QString& text : call(QStringLiteral("Messages"), {phone}).toStringList())
    list.push_back(QJsonDocument::fromJson(text.toUtf8()).object());
  return list;
}
bool FakeBluetoothd::connected(int phone) { return call(QStringLiteral("Connected"), {phone}).toBool(); }
int FakeBluetoothd::notifications(int phone) { return call(QStringLiteral("Notifications"), {phone}).toInt(); }
bool FakeBluetoothd::advertising() { return call(QStringLiteral("Advertising")).toBool(); }
