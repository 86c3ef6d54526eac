#pragma once

#include "platform/secret/credentials.h"
#include "platform/core/files.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// A credential store in memory; `refuse` makes every store fail, `onStore`
// runs inside each store (tests block there to play an unlock prompt).
// Accounts can be locked (lockItem): their items are then not found until an
// unlock, whose prompt `onUnlock` plays (opened when unset); `prompts` counts
// the prompts and `most` the most ever up at once. `asks`: storing would
// bring up a prompt.
class MemoryCredentials final : public Credentials {
public:
  std::optional<QString> find(const QString& account) const override {
    const std::lock_guard guard(lock_);
    if (locked_.contains(account)) return std::nullopt;
    const auto it = items_.constFind(account);
    if (it == items_.constEnd()) return std::nullopt;
    return QString(it->constData(), it->size());
  }
  bool store(const QString& account, const QString& value) override {
    if (onStore) onStore();
    const std::lock_guard guard(lock_);
    if (refuse) return false;
    if (value.isEmpty())
      items_.remove(account);
    else
      items_.insert(QString(account.constData(), account.size()), QString(value.constData(), value.size()));
    return true;
  }

  bool locked(const QString& account) const override {
    const std::lock_guard guard(lock_);
    return locked_.contains(account) && items_.contains(account);
  }
  Unlock unlock(const QString& account) override {
    {
      const std::lock_guard guard(lock_);
      ++unlocks_;
      most_ = std::max(most_, ++up_);
    }
    const Unlock outcome = onUnlock ? onUnlock() : Unlock::opened;
    const std::lock_guard guard(lock_);
    --up_;
    if (outcome == Unlock::opened) locked_.remove(account);
    return outcome;
  }
  bool storeAsks() const override { return asks; }
  void lockItem(const QString& account) {
    const std::lock_guard guard(lock_);
    locked_.insert(account);
  }
  int unlocks() const {
    const std::lock_guard guard(lock_);
    return unlocks_;
  }
  int most() const {
    const std::lock_guard guard(lock_);
    return most_;
  }

  bool refuse = false;
  std::atomic<bool> asks = false;
  std::function<void()> onStore;
  std::function<Unlock()> onUnlock;

private:
  mutable std::mutex lock_;
  QMap<QString, QString> items_;
  QSet<QString> locked_;
  int unlocks_ = 0;
  int up_ = 0;
  int most_ = 0;
};

// A folder of the test's own holding "sources.json".
class SetupFixture : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  QString file() const { return dir_.filePath(QStringLiteral("sources.json")); }
  void put(const QByteArray& bytes) const { ASSERT_TRUE(Files::writePlain(file(), bytes)); }
  QByteArray bytes() const { return Files::read(file()).value_or(QByteArray()); }
  QJsonObject stored() const { return QJsonDocument::fromJson(bytes()).object(); }

private:
  QTemporaryDir dir_;
};
