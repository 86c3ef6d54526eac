#pragma once

#include "app/status_entries.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class ProgramWindow;
class QAction;
class QMenu;
class Radio;
class SingleInstance;
class StatusItem;
class StatusWindow;
class WakeWatch;
class WidgetWindow;

// The application's delegate: builds and wires everything at launch and lives
// until the process ends. Main thread only.
class AppMain final : public QObject {
  Q_OBJECT

public:
  AppMain();
  ~AppMain() override;

  // Called once, from the first turn of the event loop.
  void applicationDidFinishLaunching();
  // Offers the input permission once per run after typing was refused.
  void offerAccess();

  // The name the computer advertises: the login name, else the pretty host
  // name, else "Mac", cut to 20 user-perceived characters.
  static QString deviceName(const QString& login, const QString& host);
  // Programs run from an installed place start at login.
  static bool installed(const QString& executable);

private:
  // The status menu's entries from the current fields.
  std::vector<StatusEntry> entries() const;
  StatusTargets targets();
  // Fills `menu` afresh from the current fields.
  void makeMenu(QMenu* menu);
  // Brings the menu, and the window where one is made, to the current fields.
  void showMenu();
  QMenu* menu();
  void startLoginItem();
  void setUpItem();
  // The window shows while no status icon is really there.
  void placeStatus(bool reachable);
  // A later start asked for us, with its launcher's token: a window that
  // shows comes to the front, and a hidden one does where no icon stands in.
  void showYourself(const QString& token);
  // The window instead of a menu that cannot be placed, brought forward.
  void openWindow(const QString& token);
  StatusWindow* window();
  void run(StatusEntry::Action action);

  void renew();
  void forget();
  void assignPrograms();
  void showWidgets();
  void access();
  void chooseLanguage(QAction* sender);
  void support();
  void quit();

  StatusItem* item_ = nullptr;
  std::shared_ptr<Radio> radio_;
  ProgramWindow* programWindow_ = nullptr;
  QString code_ = QStringLiteral("------");
  int clients_ = 0;
  QString phoneName_;
  bool visible_ = false;
  bool accessOffered_ = false;

  QMenu* menu_ = nullptr;
  bool menuOpen_ = false;
  bool rebuildPending_ = false;
  QPointer<StatusWindow> window_;
  // The window shows because no icon is there, not because the icon opened it.
  bool standingIn_ = false;
  SingleInstance* instance_ = nullptr;
  WakeWatch* wake_ = nullptr;
  std::unique_ptr<WidgetWindow> widgets_;
};
