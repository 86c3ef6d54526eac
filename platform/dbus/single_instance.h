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
  // Calls the running program's Show; false when it did not answer.
  static bool askToShow();

  // Serves Show on the session bus while it lives; `show` runs on the main thread.
  explicit SingleInstance(std::function<void()> show, QObject* parent = nullptr);
  ~SingleInstance() override;

public slots:
  void Show();

private:
  std::function<void()> show_;
};
