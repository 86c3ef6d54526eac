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

class QDBusPendingCallWatcher;
class QDBusServiceWatcher;
class QEventLoop;
class QObject;

// The desktop portal's remote-desktop session (org.freedesktop.portal.RemoteDesktop
// on the session bus): on Wayland it is both the right to send input and the
// way input is sent. The desktop's own dialog asks the user when a session
// starts; where the portal keeps grants (version 2), the restore token of the
// last grant lets the next run start without asking. Main thread only; only
// await() waits for the dialog, serving the event loop meanwhile.
class PortalInput final {
public:
  struct Place {
    QDBusConnection bus;
    QString service;    // the portal's bus name
    QString tokenFile;  // where the restore token is kept
  };

  // One Notify call: its method name and the arguments after the session and
  // the options; and how long the desktop gets, once the portal has answered,
  // before the next event goes (the portal answers before the desktop has
  // taken the event).
  struct Event {
    QString method;
    QVariantList args;
    int settleMs = 0;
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

  // How the last start ended: not at all yet (or left on purpose), granted,
  // refused by the user in the desktop's dialog, or before any dialog because
  // no remote-desktop portal answered (none on the bus, one without the
  // interface, or one that would not make a session).
  enum class Ending { none, granted, refused, absent };
  Ending ending() const { return ending_; }

  // Starts a session unless one is starting or started with the keyboard;
  // returns at once.
  void start();
  // Starts a session for a refused input, once until a granted session ends.
  void offer();
  // At launch: starts a session when a grant of an earlier run is on file,
  // else only asks whether the portal is there (ending() absent when not).
  void resume();
  // Serves the event loop, user input too, while a start is under way, at
  // most `milliseconds`; true when the session is then trusted.
  bool await(int milliseconds);

  // Sends the events in order through the started session, each once the
  // portal has answered the one before and its settling time has passed
  // (serving the event loop meanwhile);
  // true when it took every one. At the first that fails the rest are not
  // sent and every key and button the events pressed is released again.
  bool send(const std::vector<Event>& events);

  // The session bus and the file in the "Zantovel" folder.
  static PortalInput& shared();

private:
  enum class State { idle, starting, started };
  // Every change of state goes through here: leaving `starting` ends the waits.
  void enter(State state);
  bool answered(const Event& event);
  bool letGo(std::vector<Event>& held);
  // Whether a key or button event presses (true) or releases (false).
  static std::optional<bool> pressing(const Event& event);
  void request(const QString& method, QVariantList args, QVariantMap options,
               std::function<void(uint, const QVariantMap&)> answered);
  void versionKnown(uint version);
  void created(const QVariantMap& results);
  void selected();
  void startedWith(uint response, const QVariantMap& results, bool asked);
  void probe();
  QDBusPendingCallWatcher* askVersion();
  void fail(Ending why);
  void closed();
  std::optional<QString> storedToken() const;
  void storeToken(const QString& token) const;
  QString senderPart() const;

  Place place_;
  QObject* context_ = nullptr;  // parent of the receivers and watchers of one run
  QDBusServiceWatcher* owner_ = nullptr;
  State state_ = State::idle;
  Ending ending_ = Ending::none;
  std::vector<QEventLoop*> waits_;  // the await() loops running, innermost last
  QDBusObjectPath session_;
  uint version_ = 0;
  uint devices_ = 0;
  bool tokenOffered_ = false;
  bool resuming_ = false;
  bool offered_ = false;
  int serial_ = 0;
  int run_ = 0;  // one per start; answers of earlier runs are dropped
};
