/*
 * Holds the link's three UUIDs, which differ only in the last digit; each is parsed once, on first
 * use.
 */
#include "link/ble.h"

const QUuid& Ble::service() {
  static const QUuid uuid(QStringLiteral("6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A1"));
  return uuid;
}

const QUuid& Ble::write() {
  static const QUuid uuid(QStringLiteral("6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A2"));
  return uuid;
}

const QUuid& Ble::notify() {
  static const QUuid uuid(QStringLiteral("6F8C2E10-1B4A-4D77-9A31-5C0E7B2D44A3"));
  return uuid;
}
