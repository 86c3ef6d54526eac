#pragma once

#include "platform/secret/credentials.h"
#include "platform/secret/prompt_lane.h"

#include <QMap>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

// The single owner of the widgets' data-source settings: a flat map from key
// to string ("place", "folder", "discordId", "discordSecret", "discordToken",
// "steamKey", "steamId"), kept in "sources.json". The three credentials live
// in the user's credential store instead; a value the store refused lasts
// until the program ends. Safe on any thread: one lock guards the map and
// every write of the file, so the file always holds the last change. The
// credential store is never called while the lock is held, since storing may
// wait for the user to unlock it; the user is asked to unlock only for a
// phone's board or a form the user opened.
class WidgetSetup final {
public:
  using Unlock = Credentials::Unlock;

  // The process-wide instance on "sources.json" in the program's data folder
  // and the desktop's credential store; created once, also under concurrent
  // first use, and never destroyed. Its first use starts moving clear-text
  // credentials into the store in the background (moveClearCredentials with
  // kMoveSeconds).
  static WidgetSetup& shared();

  // How long the background move waits for the store.
  static constexpr double kMoveSeconds = 60;

  // Reads `file`. A missing, unreadable or malformed file (anything but an
  // object of strings) gives an empty map. Never calls the credential store.
  WidgetSetup(QString file, std::shared_ptr<Credentials> credentials);
  WidgetSetup(const WidgetSetup&) = delete;
  WidgetSetup& operator=(const WidgetSetup&) = delete;

  static bool isCredential(const QString& key);

  // The value of `key`, "" when there is none. Never fails, never asks the
  // user: a credential whose item is locked reads as the clear-text copy an
  // old file held, or "".
  QString read(const QString& key) const;
  // read() for the phones' board (its loaders and the Discord link): when
  // nothing but a locked item holds the credential, its unlock is asked for
  // without waiting, at once while a phone listens, else as soon as one
  // does; whenUnlocked's hook runs once it opened.
  QString readForBoard(const QString& key);
  // Asks for the credential's locked item to be unlocked (the store's own
  // prompt, one at a time over every caller) and returns at once; `done`
  // gets the outcome on another thread. `opened` at once when nothing is
  // locked. After the user refused a prompt, every later ask answers
  // `refused` without one; a failed ask (no store, a bus error, the store
  // gone) stops nothing.
  void unlock(const QString& key, std::function<void(Unlock)> done);
  // Whether a phone listens; any thread.
  void phones(bool listening);
  // Runs (on another thread) after an unlock the board asked for opened.
  void whenUnlocked(std::function<void()> hook);

  // Stores the value and rewrites the file. False when it did not reach its
  // place: the credential store refused (the value then lasts for this run
  // only) or the file could not be written (the map keeps the value). A
  // credential waits for its turn among the store's prompts and may wait for
  // one: never call it with a credential on the main thread.
  bool write(const QString& key, const QString& value);
  // Moves the credentials the file still holds in clear text into the store
  // and out of the file, in the store's turn and waiting for it at most
  // `seconds`. Never asks the user: while storing would have to (the store is
  // locked), the clear-text copies stay, for read() and the next move. False
  // when the time ran out.
  bool moveClearCredentials(double seconds);

private:
  bool save() const;  // with lock_ held
  void askForBoard(const QString& key);

  const QString file_;
  const std::shared_ptr<Credentials> credentials_;
  // Every store call, and every unlock, takes its turn here.
  PromptLane lane_;
  mutable std::mutex lock_;
  QMap<QString, QString> values_;
  // Credentials the store refused this run; they win over everything else.
  QMap<QString, QString> unstored_;
  // The board's side, shared with the lane's worker, which may outlive this
  // object: whether a phone listens, the credentials the board found locked
  // while none did, and the hook of an opened unlock.
  struct Board {
    std::mutex lock;
    bool phones = false;
    QSet<QString> wanted;
    std::function<void()> unlocked;
  };
  const std::shared_ptr<Board> board_ = std::make_shared<Board>();
};
