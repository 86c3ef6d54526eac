#pragma once

#include "tests/fakes/test_bus.h"

#include <QByteArray>

// A desktop without a Secret Service, for a test suite: a private session bus
// without service folders, so no keyring starts on demand. It is set before
// anything reaches a bus, since the store's library keeps the first bus it
// meets.
template <class Base>
class WithoutSecretService : public Base {
protected:
  static void SetUpTestSuite() {
    bus = new TestBus;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus->address().toUtf8());
  }
  static void TearDownTestSuite() {
    delete bus;
    bus = nullptr;
  }
  static inline TestBus* bus = nullptr;
};
