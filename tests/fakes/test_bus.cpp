#include "tests/fakes/test_bus.h"

#include "platform/core/process.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUuid>

#include <signal.h>

namespace {

// The session bus's rules without its service folders.
constexpr char kPlainBus[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

QByteArray TestBus::plainConfig() { return kPlainBus; }

TestBus::TestBus(bool activating) {
  QString kind = QStringLiteral("--session");
  if (!activating) {
    config_ = QDir::tempPath() + QStringLiteral("/zantovel-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
              QStringLiteral(".conf");
    QFile file(config_);
    if (!file.open(QIODevice::WriteOnly) || file.write(kPlainBus) < 0) return;
    file.close();
    kind = QStringLiteral("--config-file=") + config_;
  }
  const QStringList lines =
      Process::run(QStringLiteral("/usr/bin/dbus-daemon"),
                   {kind, QStringLiteral("--fork"), QStringLiteral("--print-address=1"), QStringLiteral("--print-pid=1")},
                   20)
          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.size() < 2) return;
  address_ = lines[0].trimmed();
  pid_ = lines[1].trimmed().toInt();
}

TestBus::~TestBus() {
  if (pid_ > 0) kill(pid_, SIGTERM);
  if (!config_.isEmpty()) QFile::remove(config_);
}
