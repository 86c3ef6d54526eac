#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QString>
#include <QVariantList>
#include <QtGlobal>

#include <QVariantMap>

#include <functional>
#include <optional>
#include <vector>

class QDBusServiceWatcher;
class QObject;

// The desktop portal's remote-desktop session (org.freedesktop.portal.RemoteDesktop
// on the session bus): on Wayland it is both the right to send input and the
// way input is sent. The desktop's own dialog asks the user when a session
// starts; where the portal keeps grants (version 2), the restore token of the
// last grant lets the next run start without asking. Main thread only; nothing
// here waits for the dialog.
class PortalInput final {
public:
  struct Place {
    QDBusConnection bus;
    QString service;    // the portal's bus name
    QString tokenFile;  // where the restore token is kept
  };

  // One Notify call: its method name and the arguments after the session and
  // the options.
  struct Event {
    QString method;
    QVariantList args;
  };

  explicit PortalInput(Place place);
  ~PortalInput();
  PortalInput(const PortalInput&) = delete;
  PortalInput& operator=(const PortalInput&) = delete;

  // A session is started and lets us use the keyboard.
  bool trusted() const;
  bool pointer() const;
  // The dialog or a restore is under way.
  bool starting() const;

  // Starts a session unless one is starting or started with the keyboard;
  // returns at once.
  void start();
  // Starts a session for a refused input, once until a granted session ends.
  void offer();
  // Starts a session at launch when a grant of an earlier run is on file.
  void resume();

  // Sends the events in order through the started session and waits (serving
  // the event loop) for the portal's answers; true when it took every one.
  bool send(const std::vector<Event>& events);

  // The session bus and the file in the "Zantovel" folder.
  static PortalInput& shared();

private:
  void request(const QString& method, QVariantList args, QVariantMap options,
               std::function<void(uint, const QVariantMap&)> answered);
  void versionKnown(uint version);
  void created(const QVariantMap& results);
  void selected();
  void startedWith(uint response, const QVariantMap& results);
  void fail();
  void closed();
  std::optional<QString> storedToken() const;
  void storeToken(const QString& token) const;
  QString senderPart() const;

  Place place_;
  QObject* context_ = nullptr;  // parent of the receivers and watchers of one run
  QDBusServiceWatcher* owner_ = nullptr;
  enum class State { idle, starting, started } state_ = State::idle;
  QDBusObjectPath session_;
  uint version_ = 0;
  uint devices_ = 0;
  bool tokenOffered_ = false;
  bool resuming_ = false;
  bool offered_ = false;
  int serial_ = 0;
  int run_ = 0;  // one per start; answers of earlier runs are dropped
};
