#pragma once

#include <QUuid>

// The identifiers of the link's service and its two characteristics.
namespace Ble {

const QUuid& service();
const QUuid& write();   // the phone writes its chunks here
const QUuid& notify();  // this computer sends its chunks here

}  // namespace Ble
