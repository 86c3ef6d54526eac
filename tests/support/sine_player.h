/*
 * Writes a minute of samples to a file in a temporary folder and has a pacat process play it into
 * the given sink. The constructor does all of this and returns once pacat has started or 10
 * seconds have passed; stop() or the destructor ends it early.
 */
#pragma once

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <vector>

// Plays a steady sine into an output through pacat: 32-bit floats, 48000 Hz,
// one channel, a whole number of periods in every 1024 samples (bin `bin`).
class SinePlayer final {
public:
  SinePlayer(const QString& sink, int bin, double amplitude, const QByteArray& server = {}) {
    std::vector<float> samples(48000 * 60);
    // Each bin is 48000 / 1024 = 46.875 Hz, so bin 8 sounds at 375 Hz. Taking n modulo 1024 makes
    // each block repeat the first exactly, with no drift in the phase.
    for (std::size_t n = 0; n < samples.size(); ++n)
      samples[n] = static_cast<float>(amplitude * std::sin(2 * std::numbers::pi * bin * (n % 1024) / 1024));
    QFile file(dir_.filePath(QStringLiteral("sine.raw")));
    file.open(QIODevice::WriteOnly);
    file.write(reinterpret_cast<const char*>(samples.data()), static_cast<qint64>(samples.size() * sizeof(float)));
    file.close();
    // Without a server given, pacat inherits the environment and picks its server from there.
    if (!server.isEmpty()) {
      QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
      env.insert(QStringLiteral("PULSE_SERVER"), QString::fromUtf8(server));
      pacat_.setProcessEnvironment(env);
    }
    pacat_.setStandardOutputFile(QProcess::nullDevice());
    pacat_.setStandardErrorFile(QProcess::nullDevice());
    pacat_.start(QStringLiteral("/usr/bin/pacat"),
                 {"--playback", "--raw", "--format=float32le", "--rate=48000", "--channels=1", "-d", sink,
                  file.fileName()});
    pacat_.waitForStarted(10000);
  }
  ~SinePlayer() { stop(); }
  SinePlayer(const SinePlayer&) = delete;
  SinePlayer& operator=(const SinePlayer&) = delete;

  void stop() {
    if (pacat_.state() == QProcess::NotRunning) return;
    pacat_.kill();
    pacat_.waitForFinished(10000);
  }

private:
  // Declared before pacat_ and so destroyed after it: the file stays until the player is gone.
  QTemporaryDir dir_;
  QProcess pacat_;
};
