#pragma once

#include "platform/dbus/object.h"

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>

#include <functional>

class DBusMenu;
class QMenu;

// Our status item for panels that host StatusNotifierItems (KDE Plasma, Xfce,
// LXQt, GNOME with its AppIndicator extension), made by us rather than by Qt,
// whose tray icon picks its kind once per process: the item comes and goes
// with the panel however often the desktop changes. It names its own picture
// (themed name, the folder holding it, and every drawn size) and says that it
// is a menu; a host that asks it to act instead gets `activate` at the place
// of the click. Main thread only.
class StatusNotifierItem final : public DBusObject {
  Q_OBJECT

public:
  struct Look {
    QString title;
    QString iconName;       // empty: the host draws the pixmaps
    QString iconThemePath;  // the folder holding iconName's theme tree, if any
    QList<QImage> pixmaps;
  };

  StatusNotifierItem(QMenu* menu, Look look, std::function<void(QPoint)> activate, QObject* parent = nullptr);
  ~StatusNotifierItem() override;

  // Puts the item on the session bus and registers it with the desktop's
  // watcher, again whenever a watcher appears; hide() takes it away.
  void show();
  void hide();
  // Whether the watcher lists the item: then the panel shows it.
  bool listed() const { return listed_; }
  // Runs whenever listed() changes.
  std::function<void(bool)> onListed;

  QString introspect(const QString& path) const override;

protected:
  QVariantMap properties() const override;
  QDBusMessage answer(const QDBusMessage& call) override;

private slots:
  void itemsChanged();

private:
  void watcherChanged(const QString& owner);
  void registerWithWatcher();
  void askListing();
  void setListed(bool listed);

  QDBusConnection bus_;
  DBusMenu* menu_;
  Look look_;
  std::function<void(QPoint)> activate_;
  QString service_;
  bool shown_ = false;
  bool listed_ = false;
  // Answers to listing questions asked before the latest change are stale.
  quint64 asked_ = 0;
};
