#pragma once

#include "widgets/board_source.h"

#include <functional>
#include <utility>

// The Discord voice channel, as the Discord link last saw it.
class BoardDiscord final : public BoardSource {
public:
  // `snap` copies the link's last result ("title", "detail", "missing" or an
  // empty object) without waiting; `kick` starts its next refresh and returns
  // at once. Unset members leave "discord" missing.
  struct Hooks {
    std::function<QJsonObject()> snap;
    std::function<void()> kick;
  };

  void plug(Hooks hooks) { hooks_ = std::move(hooks); }

  std::span<const char* const> kinds() const override;
  double age() const override { return 12; }
  void load() override;
  bool readsCredentials() const override { return true; }
  void show(QJsonObject& board) const override;

private:
  Hooks hooks_;
  QJsonObject discord_;
};
