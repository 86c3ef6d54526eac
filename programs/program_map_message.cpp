#include "programs/program_map.h"

#include "programs/program_catalog.h"
#include "typing/desk_macro.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Relative names would be looked up in whatever folder the process runs in.
bool existingPath(const QString& path) { return QDir::isAbsolutePath(path) && QFileInfo::exists(path); }

}  // namespace

// One entry of the "programs" message with what its picture is made of.
struct ProgramMap::Entry {
  QJsonObject json;
  QString cache;    // the picture key as the phone has it
  QString payload;  // the id of the entry that carries the picture
  QString file;     // the application whose icon serves as the picture
  QString symbol;   // the symbol that serves as the picture
};

std::vector<ProgramMap::Entry> ProgramMap::entries(const QStringList& list, const std::vector<Deck>& decks) const {
  std::vector<Entry> out;
  for (const QString& id : list) {
    if (const auto macro = DeskMacro::find(id)) {
      out.push_back({QJsonObject{{QStringLiteral("id"), macro->id()}, {QStringLiteral("name"), macro->title()}},
                     id, id, QString(), QString()});
      continue;
    }
    if (!existingPath(id)) continue;
    const QString name = ProgramCatalog::name(id);
    if (name.isEmpty()) continue;
    out.push_back({QJsonObject{{QStringLiteral("id"), id}, {QStringLiteral("name"), name}}, id, id, id, QString()});
  }
  for (const Deck& deck : decks) {
    const QString page = deck.name.trimmed();
    if (page.isEmpty() || !existingPath(deck.app)) continue;
    for (const Shortcut& s : deck.keys) {
      const QString itemId = QStringLiteral("key:") + s.id;
      out.push_back({QJsonObject{{QStringLiteral("id"), itemId},
                                 {QStringLiteral("name"), s.title},
                                 {QStringLiteral("page"), page},
                                 {QStringLiteral("chord"), s.chord},
                                 {QStringLiteral("app"), deck.app}},
                     itemId + QLatin1Char('#') + s.symbol, itemId, deck.app, s.symbol});
    }
  }
  return out;
}

QStringList ProgramMap::ownListLocked(const QString& phone) const {
  // An array of its own, read outside the lock while the windows edit
  // theirs: Qt's shared arrays hand over through atomics ThreadSanitizer
  // cannot see.
  QStringList list = listLocked(phone);
  list.detach();
  return list;
}

QJsonObject ProgramMap::payload(const QString& phone, const QString& iconPath,
                                const std::optional<QString>& iconData) {
  QStringList list;
  std::vector<Deck> decks;
  int columns = 0, rows = 0;
  {
    const std::lock_guard guard(lock_);
    list = ownListLocked(phone);
    decks = decks_;
    columns = gridColumns_;
    rows = gridRows_;
  }
  QJsonArray items;
  for (Entry& e : entries(list, decks)) {
    if (iconData && e.json.value(QLatin1String("id")).toString() == iconPath) {
      e.json.insert(QStringLiteral("icon"), *iconData);
    }
    items.append(e.json);
  }
  return QJsonObject{{QStringLiteral("t"), QStringLiteral("programs")},
                     {QStringLiteral("host"), hostID_},
                     {QStringLiteral("items"), items},
                     {QStringLiteral("cols"), columns},
                     {QStringLiteral("rows"), rows}};
}

QJsonObject ProgramMap::orderMessage(const QString& phone) { return payload(phone, QString(), std::nullopt); }

std::optional<QString> ProgramMap::picture(const Entry& entry) const {
  if (const auto macro = DeskMacro::find(entry.payload)) return actions_.macroPicture(*macro);
  if (!entry.symbol.isEmpty()) return actions_.symbolPicture(entry.symbol);
  if (existingPath(entry.file)) return actions_.programPicture(entry.file);
  return std::nullopt;
}

std::optional<QJsonObject> ProgramMap::nextIconMessage(const QString& phone) {
  QString p;
  QStringList list;
  std::vector<Deck> decks;
  QSet<QString> sent;
  {
    const std::lock_guard guard(lock_);
    p = resolveLocked(phone);
    list = ownListLocked(p);
    decks = decks_;
    sent = sentIcons_.value(p);
  }
  const std::vector<Entry> candidates = entries(list, decks);
  QSet<QString> all;
  for (const Entry& e : candidates) all.insert(e.cache);
  for (const Entry& e : candidates) {
    if (sent.contains(e.cache)) continue;
    // Drawn outside the lock: a program icon waits for the main thread.
    const std::optional<QString> drawn = picture(e);
    {
      const std::lock_guard guard(lock_);
      QSet<QString> marks = sentIcons_.value(p);
      marks.insert(e.cache);
      marks.intersect(all);
      sentIcons_.insert(p, marks);
      lastMarked_.insert(p, e.cache);
      boundMarksLocked(p);
    }
    if (drawn) return payload(p, e.payload, drawn);
  }
  return std::nullopt;
}

void ProgramMap::forgetIcons(const QString& phone) {
  const std::lock_guard guard(lock_);
  const QString p = resolveLocked(phone);
  sentIcons_.insert(p, QSet<QString>());
  boundMarksLocked(p);
}

void ProgramMap::boundMarksLocked(const QString& phone) {
  // A phone that is not kept may change its id at every "hello": its marks
  // are not worth more than a second delivery of its pictures.
  qsizetype unkept = 0;
  for (auto it = sentIcons_.cbegin(); it != sentIcons_.cend(); ++it)
    if (phones_.find(it.key()) == phones_.end()) ++unkept;
  if (unkept <= qsizetype(kMostPhones)) return;
  for (auto it = sentIcons_.begin(); it != sentIcons_.end();) {
    if (it.key() != phone && phones_.find(it.key()) == phones_.end()) it = sentIcons_.erase(it);
    else ++it;
  }
  for (auto it = lastMarked_.begin(); it != lastMarked_.end();) {
    if (it.key() != phone && phones_.find(it.key()) == phones_.end()) it = lastMarked_.erase(it);
    else ++it;
  }
}

void ProgramMap::revokeLastIcon(const QString& phone) {
  const std::lock_guard guard(lock_);
  const QString p = resolveLocked(phone);
  const auto last = lastMarked_.constFind(p);
  if (last == lastMarked_.constEnd()) return;
  const auto set = sentIcons_.find(p);
  if (set != sentIcons_.end()) set->remove(*last);
  lastMarked_.erase(last);
}
