#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class DBusSignalSink;
class QDBusMessage;

// Which of its layouts KWin types with, from its org.kde.KeyboardLayouts on
// the session bus: asked once, then followed through its layoutChanged
// signal, and asked again when its list of layouts changes. Main thread only.
class KwinLayouts final {
public:
  // KWin answers from its own state at once; a bus that hangs must not hold typing.
  static constexpr int answerMs = 500;

  // The layout in use: its place in KWin's list (the keymap's group) and its
  // XKB name ("de").
  struct InUse {
    unsigned index = 0;
    QString layout;
    bool operator==(const InUse&) const = default;
  };

  explicit KwinLayouts(QDBusConnection bus, int waitMs = answerMs);
  ~KwinLayouts();
  KwinLayouts(const KwinLayouts&) = delete;
  KwinLayouts& operator=(const KwinLayouts&) = delete;

  // Nothing where KWin does not answer (another desktop, or KWin on X11 of old).
  std::optional<InUse> inUse();

  // The session's own, made on first use and kept for the run.
  static KwinLayouts& session();

private:
  void received(const QDBusMessage& signal);

  QDBusConnection bus_;
  int waitMs_;
  std::optional<unsigned> index_;
  std::optional<QStringList> layouts_;  // short names, in KWin's order
  std::unique_ptr<DBusSignalSink> sink_;
};
