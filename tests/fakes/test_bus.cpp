#include "tests/fakes/test_bus.h"

#include "platform/process.h"

#include <QStringList>

#include <signal.h>

TestBus::TestBus() {
  const QStringList lines =
      Process::run(QStringLiteral("/usr/bin/dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                    QStringLiteral("--print-pid=1")},
                   20)
          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.size() < 2) return;
  address_ = lines[0].trimmed();
  pid_ = lines[1].trimmed().toInt();
}

TestBus::~TestBus() {
  if (pid_ > 0) kill(pid_, SIGTERM);
}
