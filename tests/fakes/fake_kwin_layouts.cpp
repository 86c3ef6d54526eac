/*
 * Exports a list of keyboard layouts and the index of the current one over D-Bus. The constructor
 * connects and registers the list's types, publish() makes the object reachable, and setLayout()
 * then moves the index and signals the change.
 */
#include "tests/fakes/fake_kwin_layouts.h"

#include <QDBusMetaType>

namespace {

const QString name = QStringLiteral("fake-kwin-layouts");

}  // namespace

QDBusArgument& operator<<(QDBusArgument& argument, const KwinLayoutNames& names) {
  // The three strings travel as one D-Bus structure; the reading operator must take them in the
  // same order.
  argument.beginStructure();
  argument << names.shortName << names.displayName << names.longName;
  argument.endStructure();
  return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, KwinLayoutNames& names) {
  argument.beginStructure();
  argument >> names.shortName >> names.displayName >> names.longName;
  argument.endStructure();
  return argument;
}

FakeKwinLayouts::FakeKwinLayouts(const QString& address, QStringList layouts)
    : bus_(QDBusConnection::connectToBus(address, name)), layouts_(std::move(layouts)) {
  // Qt can marshal the reply of getLayoutsList only once both types are registered.
  qDBusRegisterMetaType<KwinLayoutNames>();
  qDBusRegisterMetaType<QList<KwinLayoutNames>>();
}

FakeKwinLayouts::~FakeKwinLayouts() {
  bus_.unregisterService(QStringLiteral("org.kde.keyboard"));
  bus_.unregisterObject(QStringLiteral("/Layouts"));
  QDBusConnection::disconnectFromBus(name);
}

bool FakeKwinLayouts::publish() {
  // The object comes first, so a client that sees the name appear finds it there.
  return bus_.registerObject(QStringLiteral("/Layouts"), this,
                             QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
         bus_.registerService(QStringLiteral("org.kde.keyboard"));
}

QList<KwinLayoutNames> FakeKwinLayouts::getLayoutsList() const {
  QList<KwinLayoutNames> list;
  for (const QString& layout : layouts_) list.append({layout, QString(), layout});
  return list;
}

bool FakeKwinLayouts::setLayout(uint index) {
  // With two layouts, 0 and 1 pass and 2 is refused without a signal. Choosing the current index
  // again still emits.
  if (index >= uint(layouts_.size())) return false;
  index_ = index;
  emit layoutChanged(index);
  return true;
}
