#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <vector>

// The real program's status item as a panel sees it: StatusNotifierItem
// properties and the com.canonical.dbusmenu menu.
class StatusMenu {
public:
  struct Entry {
    int id = 0;
    QVariantMap properties;
    std::vector<Entry> children;

    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
    bool separator() const { return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator"); }
    const Entry* find(const QString& text) const;
  };

  // `item` as the watcher recorded it: "bus name" or "bus name/object path".
  StatusMenu(QDBusConnection bus, const QString& item);

  QVariant property(const QString& name) const;
  // Calls `method` of the item's own interface, as a host does (Activate,
  // ProvideXdgActivationToken); the reply, or the error.
  QDBusMessage callItem(const QString& method, const QVariantList& args) const;
  // Every property at once (GetAll), as a host reads them first.
  QDBusMessage allProperties() const;
  // The item's description of itself (Introspect).
  QString introspection() const;
  QString menuPath() const;
  Entry layout() const;
  // The menu once its first line reads `status` and the code is drawn (at most a minute).
  Entry showing(const QString& status) const;
  // A submenu lists its entries once it is about to show.
  void aboutToShow(int id) const;
  void click(int id) const;

private:
  static Entry parse(const QDBusArgument& argument);
  QDBusConnection bus_;
  QString service_, path_;
};
