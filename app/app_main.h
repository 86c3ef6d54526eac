#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QAction;
class QMenu;
class QSystemTrayIcon;
class Radio;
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
  // Fills `menu` afresh from the current fields.
  void makeMenu(QMenu* menu);
  void showMenu();
  void startLoginItem();
  void setUpItem();

  void renew();
  void forget();
  void assignPrograms();
  void showWidgets();
  void access();
  void chooseLanguage(QAction* sender);
  void support();
  void quit();

  QSystemTrayIcon* item_ = nullptr;
  std::shared_ptr<Radio> radio_;
  QString code_ = QStringLiteral("------");
  int clients_ = 0;
  QString phoneName_;
  bool visible_ = false;
  bool accessOffered_ = false;

  QMenu* menu_ = nullptr;
  bool menuOpen_ = false;
  bool rebuildPending_ = false;
  WakeWatch* wake_ = nullptr;
  std::unique_ptr<WidgetWindow> widgets_;
};
