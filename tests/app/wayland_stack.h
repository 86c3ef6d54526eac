#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>

// The real Wayland desktop of Debian 12's default session, headless: mutter
// with a virtual monitor and Xwayland, the distribution's xdg-desktop-portal
// and xdg-desktop-portal-gnome (unpacked into the build folder, so that no
// other test's bus ever starts them), and an accessibility bus, all on the
// session and system buses given and in a runtime folder of their own.
class WaylandStack final {
public:
  WaylandStack(QString sessionBus, QString systemBus);
  ~WaylandStack();
  WaylandStack(const WaylandStack&) = delete;
  WaylandStack& operator=(const WaylandStack&) = delete;

  // Starts mutter; empty when it runs, else what kept it from starting.
  QString startCompositor();
  // Starts the portals and the accessibility bus; false (with the reason in
  // problem()) when one does not come up.
  bool startServices();
  const QString& problem() const { return problem_; }

  // What a client of this desktop runs with: the buses, the runtime folder,
  // the Wayland display and Xwayland's X display, a GNOME Wayland session.
  QProcessEnvironment environment() const;
  // What xdg-desktop-portal-gnome has said so far.
  QString portalGnomeOutput();
  // The accessibility bus, where the portal's dialog is found.
  QString accessibilityAddress() const { return accessibility_; }

private:
  bool waitForName(const QString& name, QProcess& owner);
  void stop(QProcess& process);

  QString sessionBus_, systemBus_;
  QTemporaryDir runtime_;
  QString waylandName_, display_, accessibility_;
  std::unique_ptr<QDBusConnection> watch_;
  QProcess mutter_, portalGnome_, portal_, accessibilityLauncher_;
  QByteArray mutterOutput_, portalGnomeOutput_;
  QString problem_;
};
