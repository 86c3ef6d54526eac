#pragma once

#include "platform/dbus/object.h"

#include <QDBusConnection>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QTimer>

class QAction;
class QMenu;

// A menu of ours as a panel draws it: the com.canonical.dbusmenu interface
// over `menu` and its submenus. Every entry keeps its id while it lives, so a
// panel that holds the menu open sees changes on the entries it read; the
// panel hears of each change once the current turn of the event loop ends.
// A click reaches the entry on the next turn, after the panel has its
// answer. Keys are not exported: no panel acts on a dbusmenu shortcut, so
// one shown there would promise what does not happen. Main thread only.
class DBusMenu final : public DBusObject {
  Q_OBJECT

public:
  explicit DBusMenu(QMenu* menu, QObject* parent = nullptr);
  ~DBusMenu() override;

  // Serves the menu at `path` on `bus` until withdraw(); false when the path is taken.
  bool publish(const QDBusConnection& bus, const QString& path);
  void withdraw();

  QString introspect(const QString& path) const override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  QVariantMap properties() const override;
  QDBusMessage answer(const QDBusMessage& call) override;

private:
  int idOf(QAction* action);
  QAction* actionOf(int id) const;
  QMenu* menuOf(int id) const;
  QList<QAction*> entriesOf(QMenu* menu);
  QVariantMap propertiesOf(int id);
  QVariant layout(int id, int depth);
  QVariant groupProperties(const QList<int>& ids);
  void happened(int id, const QString& kind);
  bool aboutToShow(int id);
  void changed(QAction* action);
  void flush();

  QPointer<QMenu> menu_;
  QDBusConnection bus_;
  QString path_;
  uint revision_ = 1;
  int next_ = 1;
  QHash<QAction*, int> ids_;
  QHash<int, QPointer<QAction>> actions_;
  QSet<QMenu*> watched_;
  bool layoutChanged_ = false;
  QSet<int> itemsChanged_;
  QTimer flush_;
};
