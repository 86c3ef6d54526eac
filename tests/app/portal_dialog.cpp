/*
 * Works the portal's dialog through blocking AT-SPI calls on a named connection of its own to the
 * accessibility bus. window() walks from the registry's root to the dialog's frame, find()
 * searches below it for a widget, and act() triggers what was found. A Node holds only a service
 * and an object path, so each question about one is a fresh D-Bus call. grant() and cancel() poll
 * for the window, work its widgets and report success once the window is gone.
 */
#include "tests/app/portal_dialog.h"

#include "tests/support/spin.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
// AT-SPI's numbering of roles and states.
constexpr uint frameRole = 23, checkBoxRole = 7, pushButtonRole = 43;
// Lies in the first 32-bit word of the state set, where sensitive() tests it as 1u << 24.
constexpr uint sensitiveState = 24;

}  // namespace

PortalDialog::PortalDialog(const QString& accessibilityBus)
    : bus_(std::make_unique<QDBusConnection>(
          QDBusConnection::connectToBus(accessibilityBus, QStringLiteral("dialog-user")))) {}

PortalDialog::~PortalDialog() {
  // This object's handle goes first, since Qt closes a named connection only once no
  // QDBusConnection refers to it.
  bus_.reset();
  QDBusConnection::disconnectFromBus(QStringLiteral("dialog-user"));
}

std::vector<PortalDialog::Node> PortalDialog::children(const Node& node) {
  const QDBusMessage reply =
      bus_->call(QDBusMessage::createMethodCall(node.service, node.path, accessible, QStringLiteral("GetChildren")),
                 QDBus::Block, 5000);
  std::vector<Node> list;
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return list;
  // The reply is an array of (service, path) structures, unpacked by hand in the order they were
  // marshalled.
  const QDBusArgument argument = reply.arguments().constFirst().value<QDBusArgument>();
  argument.beginArray();
  while (!argument.atEnd()) {
    Node child;
    QDBusObjectPath path;
    argument.beginStructure();
    argument >> child.service >> path;
    argument.endStructure();
    child.path = path.path();
    list.push_back(child);
  }
  argument.endArray();
  return list;
}

QString PortalDialog::name(const Node& node) {
  QDBusMessage get = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("Get"));
  get << accessible << QStringLiteral("Name");
  const QDBusMessage reply = bus_->call(get, QDBus::Block, 5000);
  // Properties.Get wraps its value in a D-Bus variant, so the string has to be taken out of two
  // layers.
  return reply.arguments().isEmpty() ? QString()
                                     : qvariant_cast<QDBusVariant>(reply.arguments().constFirst()).variant().toString();
}

std::optional<uint> PortalDialog::role(const Node& node) {
  const QDBusMessage reply =
      bus_->call(QDBusMessage::createMethodCall(node.service, node.path, accessible, QStringLiteral("GetRole")),
                 QDBus::Block, 5000);
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply.arguments().constFirst().toUInt();
}

bool PortalDialog::sensitive(const Node& node) {
  const QDBusMessage reply =
      bus_->call(QDBusMessage::createMethodCall(node.service, node.path, accessible, QStringLiteral("GetState")),
                 QDBus::Block, 5000);
  if (reply.arguments().isEmpty()) return false;
  QList<uint> words;
  reply.arguments().constFirst().value<QDBusArgument>() >> words;
  return !words.isEmpty() && (words.constFirst() & (1u << sensitiveState));
}

bool PortalDialog::act(const Node& node) {
  QDBusMessage call = QDBusMessage::createMethodCall(node.service, node.path, QStringLiteral("org.a11y.atspi.Action"),
                                                     QStringLiteral("DoAction"));
  // The index of the action to perform: the node's first.
  call << 0;
  const QDBusMessage reply = bus_->call(call, QDBus::Block, 5000);
  return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
         reply.arguments().constFirst().toBool();
}

// Depth-first search with an explicit stack; the starting node itself is not tested. The name is
// asked for only when the role matches, and it need only contain the wanted text. A node whose
// role cannot be read is no match, but its children are still searched.
std::optional<PortalDialog::Node> PortalDialog::find(const Node& from, uint wanted, const QString& named) {
  std::vector<Node> todo = children(from);
  while (!todo.empty()) {
    const Node node = todo.back();
    todo.pop_back();
    if (role(node) == wanted && name(node).contains(named)) return node;
    for (const Node& child : children(node)) todo.push_back(child);
  }
  return std::nullopt;
}

std::optional<PortalDialog::Node> PortalDialog::window() {
  const Node desktop{QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root")};
  for (const Node& application : children(desktop)) {
    if (name(application) != QLatin1String("xdg-desktop-portal-gnome")) continue;
    for (const Node& frame : children(application))
      if (role(frame) == frameRole && name(frame) == QLatin1String("Remote desktop")) return frame;
  }
  return std::nullopt;
}

bool PortalDialog::shown() { return window().has_value(); }

bool PortalDialog::grant(double seconds) {
  std::optional<Node> dialog;
  // The assignment keeps the window found by the last poll for the searches below.
  if (!spinUntil([&] { return (dialog = window()).has_value(); }, seconds)) return false;
  const std::optional<Node> allow = find(*dialog, checkBoxRole, QStringLiteral("Allow remote interaction"));
  const std::optional<Node> share = find(*dialog, pushButtonRole, QStringLiteral("Share"));
  if (!allow || !share || sensitive(*share)) return false;
  // "Share" stays greyed out until the box is ticked.
  if (!act(*allow) || !spinUntil([&] { return sensitive(*share); }, seconds)) return false;
  // Each of the three waits has the full limit to itself, so grant(60) can wait about 180 seconds
  // in all.
  return act(*share) && spinUntil([&] { return !window(); }, seconds);
}

bool PortalDialog::cancel(double seconds) {
  std::optional<Node> dialog;
  if (!spinUntil([&] { return (dialog = window()).has_value(); }, seconds)) return false;
  const std::optional<Node> cancel = find(*dialog, pushButtonRole, QStringLiteral("Cancel"));
  // An accepted press is not enough: the window must also disappear within the limit.
  return cancel && act(*cancel) && spinUntil([&] { return !window(); }, seconds);
}
