#pragma once

#include "tests/fakes/fake_bluez.h"

#include <QJsonDocument>
#include <QObject>
#include <QStringList>

// The phones of a fake bluetoothd, offered on its bus to a test in another
// process. Messages travel as compact JSON texts.
class FakeBluetoothdControl final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "zantovel.test.FakeBluetoothd")

public:
  static inline const QString kService = QStringLiteral("zantovel.test.FakeBluetoothd");
  static inline const QString kInterface = QStringLiteral("zantovel.test.FakeBluetoothd");

  explicit FakeBluetoothdControl(FakeBluez& fake) : fake_(fake) {}

public slots:
  int ConnectPhone(int mtu) { return fake_.connectPhone(mtu); }
  void Subscribe(int phone) { fake_.subscribe(phone); }
  void Send(int phone, const QString& message, int id, int payload) {
    fake_.send(phone, QJsonDocument::fromJson(message.toUtf8()).object(), static_cast<std::uint8_t>(id), payload);
  }
  // Raw chunks, written without response: `joined` cut into pieces of `size`.
  void WriteEach(int phone, const QByteArray& joined, int size) {
    for (qsizetype at = 0; size > 0 && at < joined.size(); at += size) fake_.write(phone, joined.mid(at, size));
  }
  QStringList Messages(int phone) {
    QStringList texts;
    for (const QJsonObject& message : fake_.messages(phone))
      texts << QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    return texts;
  }
  bool Connected(int phone) { return fake_.connected(phone); }
  int Notifications(int phone) { return fake_.notifications(phone); }
  bool Advertising() { return fake_.advertising(); }

private:
  FakeBluez& fake_;
};
