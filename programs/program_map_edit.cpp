/*
 * Serves the windows' edits of the active phone's buttons, the grid and the shortcut pages. Each
 * public method takes the lock once and works on the fields directly, because calling another
 * public method from inside would lock again. Stored changes are saved before the lock is
 * released; setGrid and replaceButtons post their notice after it.
 */
#include "programs/program_map.h"

#include "programs/program_catalog.h"
#include "typing/key_chord.h"

// Removing first keeps the id single in the list. Switching on an id that is already on therefore
// moves it to the end.
void ProgramMap::edit(QStringList& list, const QString& id, bool on) {
  list.removeAll(id);
  if (on) list << id;
}

void ProgramMap::shift(QStringList& list, const QString& id, const QString& target) {
  const qsizetype from = list.indexOf(id);
  if (from < 0) return;
  list.removeAt(from);
  // Looked up after the removal, which may have moved the target. In A B C D, moving A before C
  // leaves B C D with C at 1, and the insert gives B A C D. A target not in the list sends the id
  // to the end.
  const qsizetype to = list.indexOf(target);
  if (to < 0) list << id;
  else list.insert(to, id);
}

QStringList ProgramMap::selection() const {
  const std::lock_guard guard(lock_);
  return listLocked(QString());
}

bool ProgramMap::isEnabled(const QString& id) const {
  const std::lock_guard guard(lock_);
  return listLocked(QString()).contains(id);
}

void ProgramMap::setEnabled(const QString& id, bool on) {
  const std::lock_guard guard(lock_);
  edit(listLocked(QString()), id, on);
  saveLocked();
}

void ProgramMap::move(const QString& id, const QString& before) {
  const std::lock_guard guard(lock_);
  shift(listLocked(QString()), id, before);
  saveLocked();
}

std::pair<int, int> ProgramMap::grid() const {
  const std::lock_guard guard(lock_);
  return {gridColumns_, gridRows_};
}

void ProgramMap::setGrid(int columns, int rows) {
  // A size out of range is dropped whole, with no save and no notice.
  if (columns < 2 || columns > 4 || rows < 2 || rows > 5) return;
  {
    const std::lock_guard guard(lock_);
    gridColumns_ = columns;
    gridRows_ = rows;
    saveLocked();
  }
  postButtons();
}

void ProgramMap::replaceButtons(const QJsonArray& items) {
  // Built before the lock is taken, so other threads wait only for the swap below.
  std::vector<Button> fresh;
  for (const QJsonValue& item : items) {
    if (!item.isObject()) continue;
    const QJsonObject o = item.toObject();
    Button b;
    b.id = o.value(QLatin1String("id")).toString().trimmed();
    if (b.id.isEmpty()) continue;
    b.title = o.value(QLatin1String("title")).toString().trimmed();
    if (b.title.isEmpty()) b.title = QStringLiteral("Button");
    fresh.push_back(b);
  }
  {
    const std::lock_guard guard(lock_);
    // No save follows, since these buttons are not part of the saved document.
    buttons_ = std::move(fresh);
  }
  postButtons();
}

std::vector<ProgramMap::Deck> ProgramMap::shortcutDecks() const {
  const std::lock_guard guard(lock_);
  return decks_;
}

QString ProgramMap::addDeck(const QString& name, const QString& app) {
  const QString id = newUuid();
  QString base = name.trimmed();
  const std::lock_guard guard(lock_);
  if (base.isEmpty()) base = ProgramCatalog::name(app);
  QSet<QString> taken;
  for (const Deck& d : decks_) taken.insert(d.name.toLower());
  QString chosen = base;
  // Counts on from the base name and ignores case: with "Mail" and "mail 2" taken, "Mail" becomes
  // "Mail 3". The loop ends because the taken names are finite.
  for (int n = 2; taken.contains(chosen.toLower()); ++n) chosen = base + QLatin1Char(' ') + QString::number(n);
  decks_.push_back(Deck{id, chosen, app, {}});
  saveLocked();
  return id;
}

void ProgramMap::removeDeck(const QString& id) {
  const std::lock_guard guard(lock_);
  std::erase_if(decks_, [&](const Deck& d) { return d.id == id; });
  saveLocked();
}

void ProgramMap::addShortcut(const QString& deck, const QString& title, const QString& chord,
                             const QString& symbol) {
  if (!KeyChord::parse(chord)) return;
  const QString t = title.trimmed();
  if (t.isEmpty()) return;
  // Tested before locking, so the outside symbolExists call does not run while other threads wait
  // for the model.
  const QString tested = testedSymbol(symbol);
  const std::lock_guard guard(lock_);
  for (Deck& d : decks_) {
    if (d.id != deck) continue;
    d.keys.push_back(Shortcut{newUuid(), t, chord, tested});
    saveLocked();
    return;
  }
}

void ProgramMap::setSymbol(const QString& deck, const QString& id, const QString& symbol) {
  const QString tested = testedSymbol(symbol);
  const std::lock_guard guard(lock_);
  for (Deck& d : decks_) {
    if (d.id != deck) continue;
    for (Shortcut& s : d.keys) {
      if (s.id != id) continue;
      // An unknown or empty symbol clears the one the key had.
      s.symbol = tested;
      saveLocked();
      return;
    }
    return;
  }
}

void ProgramMap::removeShortcut(const QString& deck, const QString& id) {
  const std::lock_guard guard(lock_);
  for (Deck& d : decks_) {
    if (d.id != deck) continue;
    std::erase_if(d.keys, [&](const Shortcut& s) { return s.id == id; });
    // Saves once the page is found, even if it held no such key; an unknown page saves nothing.
    saveLocked();
    return;
  }
}
