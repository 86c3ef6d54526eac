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
  // `onChange` runs whenever present() changes after construction.
  explicit StatusArea(std::function<void(bool present)> onChange, QObject* parent = nullptr);

  bool present() const { return host_ || tray_; }

private slots:
  void hostChanged();

private:
  void askWatcher();
  void setHost(bool host);
  void lookForTray();
  void pollWhileNeeded();
  bool trayOwned();
  void report(bool before);

  std::function<void(bool)> onChange_;
  bool host_ = false;
  bool tray_ = false;
  unsigned long trayAtom_ = 0;  // the X atom of the tray's selection, once asked
  QTimer trayPoll_;
};
