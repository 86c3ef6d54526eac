#pragma once

#include <QObject>
#include <QPoint>
#include <QTimer>

#include <QString>

#include <functional>

class QMenu;
class QSystemTrayIcon;
class StatusArea;
class StatusNotifierItem;

// The program's icon in the desktop's status area, of the kind the desktop
// has now: our own StatusNotifierItem while a panel hosts those, else Qt's
// tray icon in an XEmbed tray, else none. Qt's tray icon is made only when an
// XEmbed tray is wanted, so Qt picks that kind for it. Reachable means an
// icon is really there: the item listed by the watcher, or the tray icon
// taken into the tray. A click on either opens `menu` at the icon: at the
// point the host gives where it lies near the pointer, else at the pointer
// (hosts give the icon's corner, the click's point, or nothing useful).
// Where a popup cannot be placed on the screen (a Wayland client places
// popups only beside a window of its own), `openWindow` runs instead with
// the host's activation token. Main thread only.
class StatusItem final : public QObject {
  Q_OBJECT

public:
  // `onReachable` runs once the desktop has had its moment at start to take
  // the icon in (at once when it has no status area, possibly within the
  // constructor), then whenever reachable() changes.
  StatusItem(QMenu* menu, std::function<void(bool)> onReachable, std::function<void(const QString&)> openWindow,
             QObject* parent = nullptr);

  bool reachable() const { return reachable_; }
  // Takes the icon away for good, in the order hosts expect, and runs `done`
  // once the status area has let it go (within a bound): then the program
  // may leave the bus. Nothing is reported from then on.
  void leave(std::function<void()> done);

private:
  void place();
  void showTray();
  void hideTray();
  void checkTray();
  void popUp(QPoint at, const QString& token);
  void popUpOnceReleased(QPoint at, int looksLeft);
  void report();

  QMenu* menu_;
  std::function<void(bool)> onReachable_;
  std::function<void(const QString&)> openWindow_;
  StatusArea* area_ = nullptr;
  StatusNotifierItem* notifier_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QTimer trayCheck_;
  QTimer firstLook_;
  bool embedded_ = false;
  bool reported_ = false;
  bool reachable_ = false;
  bool leaving_ = false;
};
