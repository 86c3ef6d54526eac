#pragma once

#include "platform/core/process.h"
#include "platform/pulse/volume.h"

#include <QUuid>

#include <memory>

// A PulseAudio null output of the test's own, so that tests running in
// parallel against the one test desktop never change each other's volume.
class PrivateSink final {
public:
  PrivateSink()
      : name_("zantovel_" + QUuid::createUuid().toByteArray(QUuid::Id128).left(12)),
        module_(pactl({QStringLiteral("load-module"), QStringLiteral("module-null-sink"),
                       QStringLiteral("sink_name=") + QString::fromLatin1(name_)})
                    .trimmed()) {}
  ~PrivateSink() {
    if (loaded()) pactl({QStringLiteral("unload-module"), module_});
  }
  PrivateSink(const PrivateSink&) = delete;
  PrivateSink& operator=(const PrivateSink&) = delete;

  bool loaded() const { return !module_.isEmpty(); }
  QString name() const { return QString::fromLatin1(name_); }
  std::unique_ptr<Volume> volume() const { return Volume::pulse(name_, 5); }

  static QString pactl(const QStringList& args) { return Process::run(QStringLiteral("/usr/bin/pactl"), args, 10); }

private:
  QByteArray name_;
  QString module_;
};
