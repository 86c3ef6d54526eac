#include "app/app_main.h"

#include "language/language_menu.h"
#include "language/tongue.h"
#include "link/radio.h"
#include "platform/accessibility.h"
#include "platform/desktop_settings.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QUrl>

#include <utility>

namespace {

// Where "Support" leads; a setting of the product.
const QString kSupportPage = QStringLiteral("https://zantovel.app/support");

// Menu titles treat "&" as a mnemonic mark; a phone's name is plain text.
QString plain(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

QAction* addEntry(QMenu* menu, const QString& text, bool enabled = true) {
  QAction* entry = menu->addAction(plain(text));
  entry->setEnabled(enabled);
  return entry;
}

}  // namespace

void AppMain::makeMenu(QMenu* menu) {
  for (QAction* old : menu->actions()) {
    menu->removeAction(old);
    if (QMenu* sub = old->menu()) sub->deleteLater();
    old->deleteLater();
  }
  QString status;
  if (clients_ >= 1 && !phoneName_.isEmpty()) status = F(QStringLiteral("Verbunden mit %@"), phoneName_);
  else if (clients_ >= 1) status = L(QStringLiteral("Verbunden"), QStringLiteral("Connected"));
  else if (visible_) status = L(QStringLiteral("Bereit über Bluetooth"), QStringLiteral("Ready over Bluetooth"));
  else status = L(QStringLiteral("Bluetooth wird gestartet"), QStringLiteral("Starting Bluetooth"));
  addEntry(menu, status, false);
  menu->addSeparator();
  addEntry(menu, F(QStringLiteral("Koppelcode %@"), code_), false);
  connect(addEntry(menu, L(QStringLiteral("Code erneuern"), QStringLiteral("New code"))), &QAction::triggered, this,
          &AppMain::renew);
  connect(addEntry(menu, L(QStringLiteral("Kopplungen lösen"), QStringLiteral("Forget phones"))), &QAction::triggered,
          this, &AppMain::forget);
  connect(addEntry(menu, L(QStringLiteral("Programme zuordnen"), QStringLiteral("Assign programs"))),
          &QAction::triggered, this, &AppMain::assignPrograms);
  connect(addEntry(menu, L(QStringLiteral("Widgets"), QStringLiteral("Widgets"))), &QAction::triggered, this,
          &AppMain::showWidgets);
  menu->addSeparator();
  connect(addEntry(menu, L(QStringLiteral("Freigabe öffnen"), QStringLiteral("Open permission"))), &QAction::triggered,
          this, &AppMain::access);
  QMenu* languages = languageMenu(this, [this](QAction* sender) { chooseLanguage(sender); }, menu);
  menu->addMenu(languages);
  connect(addEntry(menu, QStringLiteral("Support")), &QAction::triggered, this, &AppMain::support);
  QAction* quitEntry = addEntry(menu, L(QStringLiteral("Beenden"), QStringLiteral("Quit")));
  quitEntry->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
  quitEntry->setShortcutContext(Qt::ApplicationShortcut);
  connect(quitEntry, &QAction::triggered, this, &AppMain::quit);
}

void AppMain::showMenu() {
  if (!item_) return;
  if (!menu_) {
    // One menu for the whole run: the panel keeps the one it was given.
    menu_ = new QMenu;
    connect(menu_, &QMenu::aboutToShow, this, [this] { menuOpen_ = true; });
    connect(menu_, &QMenu::aboutToHide, this, [this] {
      menuOpen_ = false;
      if (std::exchange(rebuildPending_, false)) showMenu();
    });
    item_->setContextMenu(menu_);
  }
  // A menu the user has open is rebuilt once it closes.
  if (menuOpen_) {
    rebuildPending_ = true;
    return;
  }
  makeMenu(menu_);
}

void AppMain::renew() { radio_->renewCode(); }

void AppMain::forget() { radio_->clearPairs(); }

// The settings windows open from here once they exist.
void AppMain::assignPrograms() {}
void AppMain::showWidgets() {}

// On Wayland the desktop portal's own dialog grants the right.
void AppMain::access() {
  if (!Accessibility::system().ask()) DesktopSettings::openAccessibility();
}

void AppMain::chooseLanguage(QAction* sender) {
  if (!sender || sender->data().typeId() != QMetaType::QString) return;
  Tongue::setCode(sender->data().toString());
  showMenu();
}

void AppMain::support() {
  const QUrl page(kSupportPage);
  if (page.isValid()) QDesktopServices::openUrl(page);
}

void AppMain::quit() { QCoreApplication::quit(); }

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
  alert.show();
  alert.raise();
  alert.activateWindow();
  alert.exec();
  if (alert.clickedButton() == open) access();
}
