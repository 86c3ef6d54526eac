#include "widgets/widget_setup.h"

#include "platform/core/files.h"
#include "platform/core/holder.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <thread>
#include <vector>

namespace {

const QString kFile = QStringLiteral("sources.json");

// Copies that own their characters: the map's strings are handed to other
// threads, and Qt's shared buffers are invisible to ThreadSanitizer.
QString own(const QString& s) { return QString(s.constData(), s.size()); }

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
    : file_(std::move(file)), credentials_(std::move(credentials)), values_(load(file_)) {}

bool WidgetSetup::moveClearCredentials(double seconds) {
  // Shared with a worker that may outlive the wait (and this object): it
  // holds only copies and the store.
  struct Move {
    std::vector<std::pair<QString, QString>> clear;
    std::vector<bool> moved;
    Holder done;
  };
  auto move = std::make_shared<Move>();
  {
    const std::lock_guard guard(lock_);
    for (auto it = values_.constBegin(); it != values_.constEnd(); ++it)
      if (isCredential(it.key())) move->clear.emplace_back(own(it.key()), own(it.value()));
  }
  if (move->clear.empty()) return true;
  move->moved.assign(move->clear.size(), false);
  std::thread([move, credentials = credentials_, storing = storing_] {
    for (std::size_t i = 0; i < move->clear.size(); ++i) {
      const auto& [key, value] = move->clear[i];
      const std::lock_guard order(*storing);
      // An item already in the store is what read() answers, so the
      // clear-text copy is the older one and goes; otherwise it goes once
      // it is stored.
      move->moved[i] = credentials->find(key) || credentials->store(key, value);
    }
    move->done.finish();
  }).detach();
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
      if (it != unstored_.constEnd()) return own(*it);
    }
    if (std::optional<QString> stored = credentials_->find(key)) return *stored;
    if (std::optional<QString> opened = unlocked(key)) return *opened;
  }
  const std::lock_guard guard(lock_);
  return own(values_.value(key));
}

std::optional<QString> WidgetSetup::unlocked(const QString& key) const {
  if (!credentials_->locked(key)) return std::nullopt;
  {
    const std::lock_guard guard(unlocking_->lock);
    if (unlocking_->asking || unlocking_->refused) return std::nullopt;
    unlocking_->asking = true;
  }
  // The prompt waits for the user without a limit: a worker of its own waits
  // for it, and the reader for the worker as long as the move would.
  auto box = std::make_shared<Holder>();
  std::thread([box, credentials = credentials_, unlocking = unlocking_, key = own(key)] {
    const bool opened = credentials->unlock(key);
    std::optional<QString> value = opened ? credentials->find(key) : std::nullopt;
    {
      const std::lock_guard guard(unlocking->lock);
      unlocking->asking = false;
      if (!opened) unlocking->refused = true;
    }
    box->text = std::move(value);
    box->finish();
  }).detach();
  if (!box->wait(kUnlockSeconds) || !box->text) return std::nullopt;
  return own(*box->text);
}

bool WidgetSetup::write(const QString& key, const QString& value) {
  if (isCredential(key)) {
    bool stored = false;
    {
      const std::lock_guard order(*storing_);
      stored = credentials_->store(key, value);
    }
    const std::lock_guard guard(lock_);
    if (!stored) {
      // The clear-text value an old file held stays where it is: never lose
      // a credential, never write one to the file.
      unstored_.insert(own(key), own(value));
      return false;
    }
    unstored_.remove(key);
    values_.remove(key);
    save();
    return true;
  }
  const std::lock_guard guard(lock_);
  values_.insert(own(key), own(value));
  return save();
}

bool WidgetSetup::save() const {
  // Clear-text credentials of an old file that the store would not take stay
  // in it, so none is lost; no other credential ever reaches the file.
  QJsonObject object;
  for (auto it = values_.constBegin(); it != values_.constEnd(); ++it) object.insert(it.key(), it.value());
  return Files::writeAtomic(file_, QJsonDocument(object).toJson(QJsonDocument::Indented));
}
