#pragma once

#include <QDBusConnection>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

// The remote-desktop dialog of xdg-desktop-portal-gnome as a user of the
// accessibility bus sees and works it: a window "Remote desktop", whose
// "Allow remote interaction" must be ticked before "Share" can be pressed.
class PortalDialog final {
public:
  explicit PortalDialog(const QString& accessibilityBus);
  ~PortalDialog();

  bool shown();
  // Waits for the dialog, ticks the box and presses "Share"; false when any
  // step could not be done.
  bool grant(double seconds);
  // Waits for the dialog and presses "Cancel".
  bool cancel(double seconds);

private:
  struct Node {
    QString service;
    QString path;
  };
  std::vector<Node> children(const Node& node);
  QString name(const Node& node);
  std::optional<uint> role(const Node& node);
  bool sensitive(const Node& node);
  bool act(const Node& node);
  std::optional<Node> window();
  std::optional<Node> find(const Node& from, uint role, const QString& named);

  std::unique_ptr<QDBusConnection> bus_;
};
