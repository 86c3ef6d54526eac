#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

// Whether the desktop has a status area for our item: a StatusNotifierWatcher
// on the session bus with a registered host, or an XEmbed system tray. Qt
// decides once per process which kind of tray icon it makes, so nothing here
// asks Qt: an icon made while no host is there would never reach one that
// comes later. Main thread only.
class StatusArea final : public QObject {
  Q_OBJECT

public:
  // `onChange` runs whenever host() or tray() changes after construction;
  // `trayOwned` tells whether an XEmbed tray is there now
  // (XSelection::trayOwned).
  StatusArea(std::function<void()> onChange, std::function<bool()> trayOwned, QObject* parent = nullptr);

  bool present() const { return host_ || tray_; }
  // A panel hosts StatusNotifierItems.
  bool host() const { return host_; }
  // An XEmbed tray is there (looked for only while no host is).
  bool tray() const { return tray_; }

private slots:
  void hostChanged();

private:
  void askWatcher();
  void setHost(bool host);
  void lookForTray();
  void pollWhileNeeded();
  void report(bool hostBefore, bool trayBefore);

  std::function<void()> onChange_;
  std::function<bool()> trayOwned_;
  bool host_ = false;
  bool tray_ = false;
  QTimer trayPoll_;
};
