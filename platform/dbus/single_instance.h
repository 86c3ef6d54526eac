#pragma once

#include <QObject>

#include <functional>

// One running program per session: the first start owns a well-known name on
// the session bus, and a later start asks that one to show itself instead of
// starting a second link beside it. Main thread only.
class SingleInstance final : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "app.zantovel.Zantovel")

public:
  static constexpr char kName[] = "app.zantovel.Zantovel";
  static constexpr char kPath[] = "/app/zantovel/Zantovel";

  enum class Claim { owned, taken, noBus };
  // Asks for the name; it is never queued for and never handed over.
  static Claim claim();
  // The activation token the launcher gave this start (XDG_ACTIVATION_TOKEN
  // on Wayland, else the X startup id DESKTOP_STARTUP_ID), empty when none.
  // Read before the application object exists: Qt takes the startup id
  // out of the environment.
  static QString launchToken();
  // Calls the running program's Show with `token`, with which the desktop
  // lets that program come forward; false when it did not answer.
  static bool askToShow(const QString& token);

  // Serves Show on the session bus while it lives; `show` runs on the main
  // thread with the token the later start passed on.
  explicit SingleInstance(std::function<void(const QString&)> show, QObject* parent = nullptr);
  ~SingleInstance() override;

public slots:
  void Show(const QString& token);

private:
  std::function<void(const QString&)> show_;
};
