#include "widgets/widget_setup.h"

#include "platform/core/files.h"
#include "platform/core/holder.h"
#include "platform/core/own_copy.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <semaphore>
#include <thread>
#include <vector>

namespace {

const QString kFile = QStringLiteral("sources.json");


QMap<QString, QString> load(const QString& file) {
  QMap<QString, QString> values;
  const std::optional<QByteArray> bytes = Files::read(file);
  if (!bytes) return values;
  const QJsonDocument document = QJsonDocument::fromJson(*bytes);
  if (!document.isObject()) return values;
  const QJsonObject object = document.object();
  for (auto it = object.begin(); it != object.end(); ++it) {
    // One member that is not a string discards the whole file.
    if (!it.value().isString()) return {};
    values.insert(it.key(), it.value().toString());
  }
  return values;
}

}  // namespace

WidgetSetup& WidgetSetup::shared() {
  static WidgetSetup* const setup = [] {
    auto* made = new WidgetSetup(Files::mainFile(kFile), std::make_shared<Credentials>());
    std::thread([made] { made->moveClearCredentials(kMoveSeconds); }).detach();
    return made;
  }();
  return *setup;
}

bool WidgetSetup::isCredential(const QString& key) {
  return key == QLatin1String("discordSecret") || key == QLatin1String("discordToken") ||
         key == QLatin1String("steamKey");
}

WidgetSetup::WidgetSetup(QString file, std::shared_ptr<Credentials> credentials)
    : file_(std::move(file)), credentials_(std::move(credentials)), lane_(credentials_), values_(load(file_)) {}

bool WidgetSetup::moveClearCredentials(double seconds) {
  // Shared with the lane's worker, which may outlive the wait (and this
  // object): it holds only copies.
  struct Move {
    std::vector<std::pair<QString, QString>> clear;
    std::vector<bool> moved;
    Holder done;
  };
  auto move = std::make_shared<Move>();
  {
    const std::lock_guard guard(lock_);
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it)
      if (isCredential(it.key())) move->clear.emplace_back(ownCopy(it.key()), ownCopy(it.value()));
  }
  if (move->clear.empty()) return true;
  move->moved.assign(move->clear.size(), false);
  lane_.run([move](Credentials& credentials) {
    for (std::size_t i = 0; i < move->clear.size(); ++i) {
      const auto& [key, value] = move->clear[i];
      // An item already in the store is what read() answers, so the
      // clear-text copy is the older one and goes; otherwise it goes once
      // it is stored, which is not tried while storing would bring up a
      // prompt nobody asked for.
      move->moved[i] = credentials.find(key) || (!credentials.storeAsks() && credentials.store(key, value));
    }
    move->done.finish();
  });
  if (!move->done.wait(seconds)) return false;
  const std::lock_guard guard(lock_);
  bool changed = false;
  for (std::size_t i = 0; i < move->clear.size(); ++i) {
    const auto& [key, value] = move->clear[i];
    // A value written meanwhile has left the file already.
    if (!move->moved[i] || values_.value(key) != value) continue;
    values_.remove(key);
    changed = true;
  }
  if (changed) save();
  return true;
}

QString WidgetSetup::read(const QString& key) const {
  if (isCredential(key)) {
    {
      const std::lock_guard guard(lock_);
      const auto it = unstored_.constFind(key);
      if (it != unstored_.constEnd()) return ownCopy(*it);
    }
    if (std::optional<QString> stored = credentials_->find(key)) return *stored;
  }
  const std::lock_guard guard(lock_);
  return ownCopy(values_.value(key));
}

QString WidgetSetup::readForBoard(const QString& key) {
  QString value = read(key);
  if (value.isEmpty() && isCredential(key) && credentials_->locked(key)) askForBoard(key);
  return value;
}

void WidgetSetup::askForBoard(const QString& key) {
  {
    const std::lock_guard guard(board_->lock);
    if (!board_->phones) {
      board_->wanted.insert(ownCopy(key));
      return;
    }
  }
  unlock(key, [board = board_](Unlock outcome) {
    if (outcome != Unlock::opened) return;
    std::function<void()> hook;
    {
      const std::lock_guard guard(board->lock);
      hook = board->unlocked;
    }
    if (hook) hook();
  });
}

void WidgetSetup::phones(bool listening) {
  QSet<QString> wanted;
  {
    const std::lock_guard guard(board_->lock);
    board_->phones = listening;
    if (listening) wanted.swap(board_->wanted);
  }
  for (const QString& key : wanted) askForBoard(key);
}

void WidgetSetup::whenUnlocked(std::function<void()> hook) {
  const std::lock_guard guard(board_->lock);
  board_->unlocked = std::move(hook);
}

void WidgetSetup::unlock(const QString& key, std::function<void(Unlock)> done) {
  if (!isCredential(key)) return done(Unlock::opened);
  lane_.unlock(key, std::move(done));
}

bool WidgetSetup::write(const QString& key, const QString& value) {
  if (isCredential(key)) {
    // Storing into a locked store brings up its prompt: it takes its turn
    // with the others. Shared with the lane's worker.
    struct Stored {
      bool ok = false;
      std::binary_semaphore done{0};
    };
    auto stored = std::make_shared<Stored>();
    lane_.run([stored, key = ownCopy(key), value = ownCopy(value)](Credentials& credentials) {
      stored->ok = credentials.store(key, value);
      stored->done.release();
    });
    stored->done.acquire();
    const std::lock_guard guard(lock_);
    if (!stored->ok) {
      // The clear-text value an old file held stays where it is: never lose
      // a credential, never write one to the file.
      unstored_.insert(ownCopy(key), ownCopy(value));
      return false;
    }
    unstored_.remove(key);
    values_.remove(key);
    save();
    return true;
  }
  const std::lock_guard guard(lock_);
  values_.insert(ownCopy(key), ownCopy(value));
  return save();
}

bool WidgetSetup::save() const {
  // Clear-text credentials of an old file that the store would not take stay
  // in it, so none is lost; no other credential ever reaches the file.
  QJsonObject object;
  for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) object.insert(it.key(), it.value());
  return Files::writeAtomic(file_, QJsonDocument(object).toJson(QJsonDocument::Indented));
}
