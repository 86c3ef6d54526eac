#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <iosfwd>
#include <memory>
#include <optional>
#include <vector>

// The desktop portal's remote-desktop interface on a bus of the test's own,
// on the thread that makes it: org.freedesktop.portal.Desktop at
// /org/freedesktop/portal/desktop, as version 1 or 2. Each CreateSession,
// SelectDevices and Start answers through its Request object's Response with
// the code the test set (0 granted, 1 cancelled, 2 refused), or is held until
// the test answers (the user looking at the dialog). Version 2 issues a new
// restore token with every granted start asked to persist; a start offered a
// token it issued is granted without asking. Every Notify call is recorded.
class FakePortal final : public QDBusVirtualObject {
public:
  struct Notify {
    QString method;
    QVariantList args;  // after the session handle and the options
    bool operator==(const Notify&) const = default;
  };

  FakePortal(const QString& address, uint version);
  ~FakePortal() override;

  // Claims the portal's name; false when it cannot.
  bool publish();
  // Drops the name, as a portal that exits.
  void unpublish();

  // The answer to each Start that asks the user; 0 unless set.
  uint startAnswer = 0;
  // The answer to each SelectDevices; 0 unless set.
  uint selectAnswer = 0;
  // Starts wait for answer() instead.
  bool holdStart = false;
  // Otherwise a start that asks the user is answered this many milliseconds
  // later, from the event loop, as by a user who reads the dialog first.
  int lookMs = 0;
  // What the user allows; keyboard and pointer unless set.
  uint devices = 3;
  // Keysyms whose Notify calls fail, as a portal that does not take them.
  std::vector<int> refusedKeysyms;
  // Notify calls answered from the event loop a moment later, as the real
  // portal's worker threads answer once done, instead of at once.
  bool answerLater = false;

  void answer(uint response);
  // The desktop ends the session (the user stopped sharing).
  void close();

  int starts() const { return starts_; }
  int dialogs() const { return dialogs_; }  // starts that asked the user
  bool sessionStarted() const { return started_; }
  // The options of each SelectDevices, in order.
  const std::vector<QVariantMap>& selections() const { return selections_; }
  // The restore tokens issued, the last one last.
  const QStringList& tokens() const { return tokens_; }
  // The parent window named by each Start, in order.
  const QStringList& parents() const { return parents_; }
  // Notify calls that arrived while an earlier one was still unanswered:
  // the real portal would hand those to the desktop in any order.
  int overlaps() const { return overlaps_; }
  // Notify calls on the started session, in the order they arrived.
  const std::vector<Notify>& notified() const { return notified_; }
  void clearNotified() { notified_.clear(); }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
  QString requestPath(const QDBusMessage& message, const QVariantMap& options) const;
  void respond(const QString& request, uint response, const QVariantMap& results);
  void startSession(const QDBusMessage& message);
  void finishStart(uint response);

  QDBusConnection bus_;
  QObject context_;  // owns the answers still to be sent
  uint version_;
  QString sessionPath_;
  QString sessionOwner_;
  bool started_ = false;
  int starts_ = 0;
  int dialogs_ = 0;
  bool persist_ = false;
  std::optional<QString> pendingStart_;
  std::vector<QVariantMap> selections_;
  QStringList tokens_;
  QStringList spent_;
  std::vector<Notify> notified_;
  QStringList parents_;
  int unanswered_ = 0;
  int overlaps_ = 0;
};

// How a test failure shows one call.
std::ostream& operator<<(std::ostream& out, const FakePortal::Notify& notify);
