#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

// Names the test desktop's accessibility bus on a session bus of the test's
// own, as at-spi-bus-launcher does on the desktop's: programs started on that
// bus then reach the accessibility bus the test reads. (Qt 6.4 misses its
// start-up with AT_SPI_BUS_ADDRESS alone.)
class AccessibilityBusName final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.a11y.Bus")

public:
  // The desktop's accessibility bus, asked of the test's own session bus;
  // empty when there is none.
  static QString desktopAddress();

  // False when the name cannot be had on `bus`.
  bool publish(QDBusConnection bus);

public slots:
  QString GetAddress() const { return address_; }

private:
  QString address_;
};
