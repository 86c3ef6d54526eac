/*
 * Runs a dbus-daemon of its own from files in a temporary folder. The constructor writes one
 * .service file for each given service, then the rules, then starts the daemon and reads its
 * address and process id. A step that fails ends the constructor early, leaving the address empty
 * and the id at -1, which the destructor checks.
 */
#include "tests/fakes/test_bus.h"

#include "platform/core/process.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <signal.h>

namespace {

// The session bus's rules; the service folder, when there is one, is ours.
constexpr char kRules[] = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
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
@SERVICES@</busconfig>
)";

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// The folder is escaped because it lands inside XML, where a bare ampersand would spoil the rules.
QByteArray TestBus::config(const QString& folder) {
  QByteArray rules(kRules);
  const QByteArray services =
      folder.isEmpty() ? QByteArray() : "  <servicedir>" + folder.toHtmlEscaped().toUtf8() + "</servicedir>\n";
  return rules.replace("@SERVICES@", services);
}

TestBus::TestBus(const std::vector<Service>& services) {
  if (!files_.isValid()) return;
  QString folder;
  if (!services.empty()) {
    folder = files_.filePath(QStringLiteral("services"));
    if (!QDir().mkpath(folder)) return;
    for (const Service& service : services) {
      const QByteArray entry = "[D-BUS Service]\nName=" + service.name.toUtf8() + "\nExec=" + service.exec.toUtf8() + "\n";
      if (!writeFile(folder + QLatin1Char('/') + service.name + QStringLiteral(".service"), entry)) return;
    }
  }
  const QString rules = files_.filePath(QStringLiteral("bus.conf"));
  if (!writeFile(rules, config(folder))) return;
  // With --fork the started process returns while the daemon lives on, so its output, address
  // first and id second, can be read at once.
  const QStringList lines =
      Process::run(QStringLiteral("/usr/bin/dbus-daemon"),
                   {QStringLiteral("--config-file=") + rules, QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                    QStringLiteral("--print-pid=1")},
                   20)
          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.size() < 2) return;
  address_ = lines[0].trimmed();
  pid_ = lines[1].trimmed().toInt();
}

TestBus::~TestBus() {
  // kill() with -1 would signal every process the user may signal, and with 0 the test's own
  // process group.
  if (pid_ > 0) kill(pid_, SIGTERM);
}
