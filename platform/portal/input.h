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
  // The calls that press and release, by key code, key symbol or pointer
  // button: their arguments are the code and then one of the states.
  static const QString keycodeEvent;
  static const QString keysymEvent;
  static const QString buttonEvent;
  static constexpr uint released = 0;
  static constexpr uint pressed = 1;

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

  // Sends the events in order through the started session, each once the
  // portal has answered the one before (serving the event loop meanwhile);
  // true when it took every one. At the first that fails the rest are not
  // sent and every key and button the events pressed is released again.
  bool send(const std::vector<Event>& events);

  // The session bus and the file in the "Zantovel" folder.
  static PortalInput& shared();

private:
  bool answered(const Event& event);
  bool letGo(std::vector<Event>& held);
  // Whether a key or button event presses (true) or releases (false).
  static std::optional<bool> pressing(const Event& event);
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
