#pragma once

#include "platform/secret/credentials.h"

#include <QMap>
#include <QString>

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
// wait for the user to unlock it.
class WidgetSetup final {
public:
  // The process-wide instance on "sources.json" in the program's data folder
  // and the desktop's credential store; created once, also under concurrent
  // first use, and never destroyed. Its first use starts moving clear-text
  // credentials into the store in the background (moveClearCredentials with
  // kMoveSeconds), so a store that asks to be unlocked holds up nothing.
  static WidgetSetup& shared();

  // How long the background move waits for the store: a person has time to
  // answer an unlock or "new keyring" prompt.
  static constexpr double kMoveSeconds = 60;
  // How long a read waits for the user to answer the store's prompt to unlock
  // a locked credential: as long as the move.
  static constexpr double kUnlockSeconds = kMoveSeconds;

  // Reads `file`. A missing, unreadable or malformed file (anything but an
  // object of strings) gives an empty map. Never calls the credential store.
  WidgetSetup(QString file, std::shared_ptr<Credentials> credentials);
  WidgetSetup(const WidgetSetup&) = delete;
  WidgetSetup& operator=(const WidgetSetup&) = delete;

  static bool isCredential(const QString& key);

  // The value of `key`, "" when there is none. Never fails. A credential
  // whose item is locked is unlocked through the store's own prompt on the
  // calling thread, waiting at most kUnlockSeconds for the user (the prompt
  // may stay up longer; the value is there for the reads after the answer).
  // One prompt at a time; after a refusal no other in this run, and the item
  // stays in the store.
  QString read(const QString& key) const;
  // Stores the value and rewrites the file. False when it did not reach its
  // place: the credential store refused (the value then lasts for this run
  // only) or the file could not be written (the map keeps the value).
  bool write(const QString& key, const QString& value);
  // Moves the credentials the file still holds in clear text into the store
  // and out of the file, waiting for the store at most `seconds` (a store may
  // wait for a prompt for ever). False when the time ran out: the clear-text
  // copies stay for now, and read() answers with them until the store does.
  bool moveClearCredentials(double seconds);

private:
  bool save() const;  // with lock_ held
  std::optional<QString> unlocked(const QString& key) const;

  const QString file_;
  const std::shared_ptr<Credentials> credentials_;
  mutable std::mutex lock_;
  // Orders every store call that writes: the background move's
  // look-then-store and a user's write. Without it a move held up by an
  // unlock prompt could store the file's old value after the user's new
  // one. Shared, since the move's worker may outlive this object; lock_ is
  // never taken while it is held.
  const std::shared_ptr<std::mutex> storing_ = std::make_shared<std::mutex>();
  QMap<QString, QString> values_;
  // Credentials the store refused this run; they win over everything else.
  QMap<QString, QString> unstored_;
  // Whether an unlock prompt is up, and whether the user refused one. Shared
  // with the worker that waits for the prompt, which may outlive this object.
  struct Unlocking {
    std::mutex lock;
    bool asking = false;
    bool refused = false;
  };
  const std::shared_ptr<Unlocking> unlocking_ = std::make_shared<Unlocking>();
};
