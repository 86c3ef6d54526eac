/*
 * Puts the Discord link's last result on the board; loading copies it before starting the next
 * refresh, whose result waits for a later load.
 */
#include "widgets/board_discord.h"

#include "widgets/board_keys.h"

std::span<const char* const> BoardDiscord::kinds() const {
  static constexpr const char* kKinds[] = {"discord"};
  return kKinds;
}

void BoardDiscord::load() {
  discord_ = hooks_.snap ? hooks_.snap() : QJsonObject();
  if (hooks_.kick) hooks_.kick();
}

void BoardDiscord::show(QJsonObject& board) const {
  board.insert(QStringLiteral("discord"), discord_.isEmpty() ? BoardKeys::missing(BoardKeys::signInText()) : discord_);
}
