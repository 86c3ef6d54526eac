#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// The real KWin, Wayland, on a virtual output: its own runtime and settings
// folders (kxkbrc as given) and the session bus given. Stopped when destroyed.
class HeadlessKwin final {
public:
  HeadlessKwin() = default;
  ~HeadlessKwin();
  HeadlessKwin(const HeadlessKwin&) = delete;
  HeadlessKwin& operator=(const HeadlessKwin&) = delete;

  // Empty once KWin serves its keyboard layouts on the bus, else why not.
  QString start(const QString& sessionBus, const QByteArray& kxkbrc);

private:
  QTemporaryDir files_;
  QProcess kwin_;
};
