#pragma once

#include "platform/dbus/object.h"

#include <QDBusConnection>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

class DBusMenu;
class QMenu;

// Our status item for panels that host StatusNotifierItems (KDE Plasma, Xfce,
// LXQt, GNOME with its AppIndicator extension), made by us rather than by Qt,
// whose tray icon picks its kind once per process: the item comes and goes
// with the panel however often the desktop changes. It names its own picture
// (themed name, the folder holding it, and every drawn size) and says that it
// is a menu; a host that asks it to act instead gets `activate` with the
// host's point and the activation token the host handed over just before
// (ProvideXdgActivationToken; empty when none came). Main thread only.
class StatusNotifierItem final : public DBusObject {
  Q_OBJECT

public:
  struct Look {
    QString title;
    QString iconName;       // empty: the host draws the pixmaps
    QString iconThemePath;  // the folder holding iconName's theme tree, if any
    QList<QImage> pixmaps;
  };

  using Activate = std::function<void(QPoint, const QString& token)>;
  StatusNotifierItem(QMenu* menu, Look look, Activate activate, QObject* parent = nullptr);
  ~StatusNotifierItem() override;

  // Takes the item's name on the session bus and registers it with the
  // desktop's watcher, again whenever a watcher appears; hide() gives the
  // name up, which takes it off the watcher's list.
  void show();
  void hide();
  // Gives the name up as hide() does, then runs `done` once the watcher has
  // let the item go (its list no longer names it), or after `boundMs` where
  // it does not say so. A program that leaves the bus before then finds a
  // host still taking the item down (GNOME's extension drops it half a
  // second after its name went, and errs on one whose connection went
  // meanwhile). Once only; later calls do nothing.
  void leave(std::function<void()> done, int boundMs);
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
  // Whether the watcher's list names the item; nullopt when it did not answer.
  void askNamed(std::function<void(std::optional<bool>)> then);
  void setListed(bool listed);
  void askGone();
  void left();

  QDBusConnection bus_;
  DBusMenu* menu_;
  Look look_;
  Activate activate_;
  // The token of the host's next Activate, which the host sends first.
  QString token_;
  QString service_;
  bool exported_ = false;
  bool shown_ = false;
  bool listed_ = false;
  // Answers to listing questions asked before the latest change are stale.
  quint64 asked_ = 0;
  // What runs once the watcher let the item go; empty unless leaving.
  std::function<void()> leaving_;
  bool left_ = false;
  QTimer leaveBound_;
};
