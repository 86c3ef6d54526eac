#include "app/status_item.h"

#include "app/status_picture.h"
#include "platform/dbus/status_area.h"
#include "platform/dbus/status_notifier_item.h"
#include "platform/x11/selection.h"
#include "platform/x11/window_activation.h"
#include "platform/x11/window_tree.h"

#include <QApplication>
#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdlib>

namespace {

const QString kTitle = QStringLiteral("Zantovel");
// How often the tray icon is looked at: often until the tray takes it, then
// seldom, to notice a tray that went.
constexpr int kWaitingMs = 250;
constexpr int kEmbeddedMs = 2000;
// How long a status area has at start to take the icon in before the window
// stands in for it: the watcher's listing or the tray's embedding comes a
// few round trips after the icon is offered.
constexpr int kFirstLookMs = 1500;
// A point the host gives for a click is taken where it lies this close to the
// pointer on both axes: within the icon and the panel's edge.
constexpr int kNearPx = 64;
// A menu asked for while a button is held opens once it is released, looked
// for this often, for at most this long.
constexpr int kReleaseLookMs = 20;
constexpr int kReleaseLooks = 100;
// How long a host has to let the item go at the end: GNOME's extension takes
// half a second and a few round trips.
constexpr int kLeaveBoundMs = 3000;

StatusNotifierItem::Look look() {
  StatusNotifierItem::Look look{kTitle, QString(), QString(), StatusPicture::drawn()};
  if (look.pixmaps.isEmpty()) {
    look.pixmaps = {StatusPicture::title()};
  } else {
    look.iconName = StatusPicture::name();
    look.iconThemePath = StatusPicture::sizedFolder();
  }
  return look;
}

// Qt's tray icon draws itself in a widget of its own that the tray takes in.
QWidget* trayWidget() {
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (widget->objectName() == QLatin1String("QSystemTrayIconSys") && widget->isVisible()) return widget;
  return nullptr;
}

}  // namespace

StatusItem::StatusItem(QMenu* menu, std::function<void(bool)> onReachable,
                       std::function<void(const QString&)> openWindow, QObject* parent)
    : QObject(parent), menu_(menu), onReachable_(std::move(onReachable)), openWindow_(std::move(openWindow)) {
  notifier_ = new StatusNotifierItem(menu_, look(), [this](QPoint at, const QString& token) { popUp(at, token); }, this);
  notifier_->onListed = [this](bool) { report(); };
  connect(&trayCheck_, &QTimer::timeout, this, &StatusItem::checkTray);
  firstLook_.setSingleShot(true);
  connect(&firstLook_, &QTimer::timeout, this, &StatusItem::report);
  area_ = new StatusArea([this] { place(); }, XSelection::trayOwned, this);
  if (area_->present()) firstLook_.start(kFirstLookMs);
  place();
}

void StatusItem::leave(std::function<void()> done) {
  leaving_ = true;
  firstLook_.stop();
  trayCheck_.stop();
  if (tray_) tray_->hide();
  notifier_->leave(std::move(done), kLeaveBoundMs);
}

void StatusItem::place() {
  if (leaving_) return;
  if (area_->host()) {
    hideTray();
    notifier_->show();
  } else if (area_->tray()) {
    notifier_->hide();
    showTray();
  } else {
    notifier_->hide();
    hideTray();
  }
  report();
}

void StatusItem::hideTray() {
  if (tray_) tray_->hide();
  trayCheck_.stop();
  embedded_ = false;
}

void StatusItem::showTray() {
  if (!tray_) {
    tray_ = new QSystemTrayIcon(this);
    const QIcon icon = StatusPicture::icon();
    tray_->setIcon(icon.isNull() ? QIcon(QPixmap::fromImage(StatusPicture::title())) : icon);
    tray_->setToolTip(kTitle);
    tray_->setContextMenu(menu_);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
      if (reason == QSystemTrayIcon::Trigger) popUp(QCursor::pos(), QString());
    });
  }
  tray_->show();
  checkTray();
}

void StatusItem::checkTray() {
  const QWidget* widget = trayWidget();
  embedded_ = widget && XWindowTree::embedded(widget->winId());
  trayCheck_.start(embedded_ ? kEmbeddedMs : kWaitingMs);
  report();
}

void StatusItem::popUp(QPoint at, const QString& token) {
  if (!QGuiApplication::platformName().startsWith(QLatin1String("xcb"))) {
    if (openWindow_) openWindow_(token);
    return;
  }
  // The host's busy feedback for the click ends once something came of it.
  XActivation::completeStartup(token);
  const QPoint pointer = QCursor::pos();
  const QPoint offset = at - pointer;
  popUpOnceReleased(std::abs(offset.x()) <= kNearPx && std::abs(offset.y()) <= kNearPx ? at : pointer, kReleaseLooks);
}

// GNOME's panel asks on the second press of a double click, while it still
// holds the pointer.
void StatusItem::popUpOnceReleased(QPoint at, int looksLeft) {
  if (looksLeft > 0 && XActivation::buttonsHeld()) {
    QTimer::singleShot(kReleaseLookMs, this, [this, at, looksLeft] { popUpOnceReleased(at, looksLeft - 1); });
    return;
  }
  menu_->popup(at);
}

void StatusItem::report() {
  if (leaving_) return;
  const bool reachable = area_->host() ? notifier_->listed() : area_->tray() && embedded_;
  // At start only the icon's arrival is told at once, or the window would
  // come up for a moment at every start.
  if (!reachable && firstLook_.isActive()) return;
  if (reported_ && reachable == reachable_) return;
  firstLook_.stop();
  reported_ = true;
  reachable_ = reachable;
  if (onReachable_) onReachable_(reachable);
}
