/*
 * Sets up the process a fuzz target runs in, turns raw input into Qt values or files, and reports
 * failures. begin() has to come first: it creates the application object and points the XDG
 * folders into a temporary directory, before putMain() or putBluetooth() ask for a path.
 */
#include "fuzz/fuzz_support.h"

#include "platform/core/files.h"
#include "platform/core/main_queue.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

QTemporaryDir& home() {
  static QTemporaryDir dir;
  return dir;
}

}  // namespace

void FuzzSupport::begin(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  qputenv("XDG_DATA_HOME", (home().path() + QStringLiteral("/data")).toUtf8());
  qputenv("XDG_CONFIG_HOME", (home().path() + QStringLiteral("/config")).toUtf8());
  // Nothing is logged in normal operation; neither here.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

// Copies the bytes, so the result may outlive the fuzzer's buffer.
QByteArray FuzzSupport::bytes(const std::uint8_t* data, std::size_t size) {
  return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

QString FuzzSupport::text(const std::uint8_t* data, std::size_t size) { return QString::fromUtf8(bytes(data, size)); }

QString FuzzSupport::putMain(const QString& name, const QByteArray& contents) {
  const QString path = Files::mainFile(name);
  Files::writePlain(path, contents);
  return path;
}

QString FuzzSupport::putBluetooth(const QString& name, const QByteArray& contents) {
  const QString path = Files::bluetoothFile(name);
  Files::writePlain(path, contents);
  return path;
}

void FuzzSupport::drainMain() {
  std::atomic<bool> done{false};
  // Capturing the local flag by reference holds because the loop below does not return until this
  // task has set it.
  Main::async([&] { done = true; });
  while (!done) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!done) QThread::yieldCurrentThread();
  }
}

void FuzzSupport::broken(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  // abort() raises a signal, which libFuzzer records as a crash together with the input.
  std::abort();
}
