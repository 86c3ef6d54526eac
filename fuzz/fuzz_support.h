#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>

// What every fuzz target shares: one application object and a data folder of
// its own for the whole run, and the input as Qt's types.
namespace FuzzSupport {

// Called from LLVMFuzzerInitialize.
void begin(int* argc, char*** argv);

QByteArray bytes(const std::uint8_t* data, std::size_t size);
// The input read as UTF-8 (invalid sequences become replacement characters).
QString text(const std::uint8_t* data, std::size_t size);

// Writes `contents` to `name` in the "Zantovel" or "ZantovelBluetooth" data
// folder and returns its path.
QString putMain(const QString& name, const QByteArray& contents);
QString putBluetooth(const QString& name, const QByteArray& contents);

// Serves the main thread's events until everything queued for it so far has run.
void drainMain();

// Stops the run with a crash: an invariant does not hold.
[[noreturn]] void broken(const char* what);

}  // namespace FuzzSupport
