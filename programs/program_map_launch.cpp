/*
 * Turns an id into an action once it is known: a "key:" id must be found in a deck, any other in
 * the phone's list; then a macro is run, a chord played or a program opened.
 */
#include "programs/program_map.h"

#include "typing/desk_macro.h"

namespace {

const QString kKeyPrefix = QStringLiteral("key:");

}  // namespace

QString ProgramMap::path(const QString& id) const {
  const std::lock_guard guard(lock_);
  return paths_.value(id);
}

bool ProgramMap::launch(const QString& id, const QString& phone) {
  const bool isKey = id.startsWith(kKeyPrefix);
  const QString keyId = isKey ? id.mid(kKeyPrefix.size()) : QString();
  std::optional<std::pair<QString, QString>> key;  // page's app, key's chord
  {
    // The lock ends with this block: path() takes lock_ itself, and the actions run without it.
    const std::lock_guard guard(lock_);
    if (isKey) {
      for (const Deck& d : decks_) {
        for (const Shortcut& s : d.keys) {
          // The first shortcut with a given id wins.
          if (s.id == keyId && !key) key.emplace(d.app, s.chord);
        }
      }
      if (!key) return false;
    } else if (!listLocked(phone).contains(id)) {
      return false;
    }
  }
  if (const auto macro = DeskMacro::find(id)) return actions_.runMacro(*macro);
  if (isKey) return actions_.playChord(key->first, key->second);
  if (id.startsWith(QLatin1Char('/'))) return actions_.openProgram(id);
  return actions_.openProgram(path(id));
}
