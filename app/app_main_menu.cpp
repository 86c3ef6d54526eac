#include "app/app_main.h"

#include "app/status_item.h"
#include "app/status_window.h"
#include "language/tongue.h"
#include "link/radio.h"
#include "platform/input/accessibility.h"
#include "platform/desktop/settings.h"
#include "platform/desktop/workspace.h"
#include "windows/bring_forward.h"
#include "windows/program_window.h"
#include "windows/widget_window.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

#include <utility>

namespace {

// Where "Support" leads; a setting of the product.
const QString kSupportPage = QStringLiteral("https://zantovel.app/support");

}  // namespace

std::vector<StatusEntry> AppMain::entries() const {
  return StatusEntries::build({code_, clients_, phoneName_, visible_});
}

StatusTargets AppMain::targets() {
  return {this, [this](StatusEntry::Action action) { run(action); }, [this](QAction* sender) { chooseLanguage(sender); }};
}

void AppMain::makeMenu(QMenu* menu) { StatusEntries::fill(menu, entries(), targets()); }

QMenu* AppMain::menu() {
  if (!menu_) {
    // One menu for the whole run: the panel keeps the one it was given.
    menu_ = new QMenu;
    connect(menu_, &QMenu::aboutToShow, this, [this] { menuOpen_ = true; });
    connect(menu_, &QMenu::aboutToHide, this, [this] {
      menuOpen_ = false;
      if (std::exchange(rebuildPending_, false)) makeMenu(menu_);
    });
    // The entry's own key works only in windows: while the menu (or its
    // submenu) is open, this one quits.
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), menu_);
    quitKey->setContext(Qt::ApplicationShortcut);
    connect(quitKey, &QShortcut::activated, this, &AppMain::quit);
    makeMenu(menu_);
  }
  return menu_;
}

void AppMain::showMenu() {
  const std::vector<StatusEntry> now = entries();
  // A menu the panel shows (it may never say that it closed) changes in
  // place at once; it is made anew once it is closed.
  if (!menuOpen_) makeMenu(menu());
  else if (!StatusEntries::update(menu(), now)) rebuildPending_ = true;
  if (window_) window_->showEntries(now);
}

void AppMain::run(StatusEntry::Action action) {
  switch (action) {
    case StatusEntry::Action::none: return;
    case StatusEntry::Action::renew: return renew();
    case StatusEntry::Action::forget: return forget();
    case StatusEntry::Action::assignPrograms: return assignPrograms();
    case StatusEntry::Action::showWidgets: return showWidgets();
    case StatusEntry::Action::access: return access();
    case StatusEntry::Action::support: return support();
    case StatusEntry::Action::quit: return quit();
  }
}

void AppMain::renew() { radio_->renewCode(); }

void AppMain::forget() { radio_->clearPairs(); }

void AppMain::assignPrograms() {
  if (programWindow_) programWindow_->show();
}
void AppMain::showWidgets() {
  if (widgets_) widgets_->show();
}

// On Wayland the desktop portal's own dialog grants the right, on X11 the
// desktop's accessibility settings; a Wayland desktop without the portal has
// neither, and the README's section on what Zantovel needs says so.
void AppMain::access() {
  Accessibility& access = Accessibility::system();
  const bool grantable = access.grantable();
  if (access.ask()) return;
  if (grantable) DesktopSettings::openAccessibility();
  else Workspace::openPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" ZANTOVEL_DOC_FOLDER) +
                           QStringLiteral("/README.md"));
}

void AppMain::chooseLanguage(QAction* sender) {
  if (!sender || sender->data().typeId() != QMetaType::QString) return;
  Tongue::setCode(sender->data().toString());
  showMenu();
  if (programWindow_) programWindow_->applyLanguage();
  if (widgets_) widgets_->applyLanguage();
}

void AppMain::support() {
  const QUrl page(kSupportPage);
  if (page.isValid()) QDesktopServices::openUrl(page);
}

// Whatever windows are open: quit() would first ask every window to close,
// and the settings windows only hide when asked. The status area lets the
// icon go first.
void AppMain::quit() {
  if (!item_) return QCoreApplication::exit(0);
  item_->leave([] { QCoreApplication::exit(0); });
}

void AppMain::offerAccess() {
  if (Accessibility::system().trusted() || Accessibility::system().offer()) return;
  if (accessOffered_) return;
  accessOffered_ = true;
  QMessageBox alert;
  alert.setText(L(QStringLiteral("Die Freigabe gilt nicht für diese Version"),
                  QStringLiteral("Permission does not cover this version")));
  alert.setInformativeText(
      L(QStringLiteral("Schalte ZantovelBluetooth in Gerätesteuerung und Datenzugriff ein. Beende danach das "
                       "Programm und öffne es neu. Erst dann kommt der Text an."),
        QStringLiteral("Turn on ZantovelBluetooth under device control. Then quit the program and open it again. "
                       "Only then does the text arrive.")));
  QPushButton* open = alert.addButton(L(QStringLiteral("Einstellungen öffnen"), QStringLiteral("Open Settings")),
                                      QMessageBox::AcceptRole);
  alert.addButton(L(QStringLiteral("Später"), QStringLiteral("Later")), QMessageBox::RejectRole);
  alert.setWindowFlag(Qt::WindowStaysOnTopHint);
  bringForward(alert);
  alert.exec();
  if (alert.clickedButton() == open) access();
}
