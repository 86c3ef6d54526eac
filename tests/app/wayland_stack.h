#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <sys/types.h>

// The real Wayland desktop of Debian 12's default session, headless: mutter
// with a virtual monitor and Xwayland, the distribution's xdg-desktop-portal
// and xdg-desktop-portal-gnome (unpacked into the build folder, so that no
// other test's bus ever starts them), and an accessibility bus, all on the
// session and system buses given and in a runtime folder of their own.
// Or GNOME Shell in mutter's place, with IBus running beside it as a GNOME
// session runs it.
class WaylandStack final {
public:
  enum class Compositor { mutter, gnomeShellWithIBus };

  WaylandStack(QString sessionBus, QString systemBus, Compositor compositor = Compositor::mutter);
  ~WaylandStack();
  WaylandStack(const WaylandStack&) = delete;
  WaylandStack& operator=(const WaylandStack&) = delete;

  // Starts the compositor; empty when it runs, else what kept it from starting.
  QString startCompositor();
  // Starts the portals and the accessibility bus; false (with the reason in
  // problem()) when one does not come up.
  bool startServices();
  const QString& problem() const { return problem_; }
  // Closes GNOME Shell's overview, which it opens at its start and which would
  // take the keys; true at once with mutter.
  bool hideOverview();
  // Brings the window titled `title` forward as a click on it would, through
  // the probe extension GNOME Shell runs here (a headless shell gives a new
  // window no focus of its own accord); true at once with mutter.
  bool activate(const QString& title);

  // What a client of this desktop runs with: the buses, the runtime folder,
  // the Wayland display and Xwayland's X display, a GNOME Wayland session.
  QProcessEnvironment environment() const;
  // What the compositor has said so far.
  QString compositorOutput();
  // What xdg-desktop-portal-gnome has said so far.
  QString portalGnomeOutput();
  // The accessibility bus, where the portal's dialog is found.
  QString accessibilityAddress() const { return accessibility_; }

private:
  QString ibusConfig() const;
  // GNOME Shell's settings in a file of this desktop's, with the probe on.
  QString installProbe();
  QString startIBus();
  void stopIBus();
  bool waitForName(const QString& name, QProcess& owner);
  void stop(QProcess& process);

  QString sessionBus_, systemBus_;
  Compositor compositor_;
  bool overviewOpened_ = false;
  QTemporaryDir runtime_;
  QString waylandName_, display_, accessibility_;
  std::unique_ptr<QDBusConnection> watch_;
  QProcess mutter_, portalGnome_, portal_, accessibilityLauncher_, ibus_;
  QByteArray mutterOutput_, portalGnomeOutput_;
  QString problem_;
};
