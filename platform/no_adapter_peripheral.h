#pragma once

#include "platform/peripheral.h"

// The peripheral of a computer without a usable Bluetooth adapter: it reports
// itself unsupported and does nothing else.
namespace NoAdapterPeripheral {

PeripheralFactory factory();

}  // namespace NoAdapterPeripheral
