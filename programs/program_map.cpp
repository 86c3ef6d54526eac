/*
 * Holds the phones' button lists and the shortcut pages in memory and writes them out as one JSON
 * document. The constructor settles the file paths and the computer's id, brings over a legacy
 * file if needed, and lets load take what passes its checks; the rest keeps its defaults. Methods
 * ending in Locked expect the caller to hold lock_, which cannot be taken twice by one thread. A
 * change such as seen edits and saves under the lock, releases it, and then posts the notice to
 * the main thread.
 */
#include "programs/program_map.h"

#include "platform/core/files.h"
#include "platform/core/main_queue.h"
#include "programs/program_catalog.h"
#include "programs/symbol_catalog.h"
#include "typing/desk_macro.h"
#include "typing/key_chord.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStringDecoder>
#include <QUuid>

#include <cmath>

namespace {

const QString kPrograms = QStringLiteral("programs.json");
const QString kComputerId = QStringLiteral("computer.id");

std::optional<QString> readUtf8(const QString& path) {
  const auto bytes = Files::read(path);
  if (!bytes) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8);
  // The decoder returns a lazy result, and turning it into a QString does the work. With auto
  // here, hasError would be asked before anything was decoded.
  const QString text = decoder(*bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

// Gives the stored id without surrounding blanks. A file that is missing, blank or not valid UTF-8
// is treated alike: a new id is made and written in its place.
QString hostIdIn(const QString& file) {
  const auto text = readUtf8(file);
  if (text && !text->trimmed().isEmpty()) return text->trimmed();
  const QString id = ProgramMap::newUuid();
  // A failed write leaves the new id for this run; the next start makes another.
  Files::writeAtomic(file, id.toUtf8());
  return id;
}

// An array of strings, or none when any element is of another type.
std::optional<QStringList> strings(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  QStringList out;
  for (const QJsonValue& v : value.toArray()) {
    if (!v.isString()) return std::nullopt;
    out << v.toString();
  }
  return out;
}

std::optional<int> integer(const QJsonValue& value) {
  if (!value.isDouble()) return std::nullopt;
  const double d = std::trunc(value.toDouble());
  // Tested before the cast, because converting a double that does not fit an int is undefined.
  // Fractions are cut off first, so 2.9 reads as 2.
  if (!(d >= -1e9 && d <= 1e9)) return std::nullopt;
  return int(d);
}

QJsonArray toArray(const QStringList& list) { return QJsonArray::fromStringList(list); }

}  // namespace

QString ProgramMap::newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }

ProgramMap::Actions ProgramMap::Actions::system() {
  Actions a;
  a.runMacro = [](const DeskMacro& macro) { return macro.run(); };
  a.playChord = [](const QString& app, const QString& chord) { return KeyChord::play(app, chord); };
  a.openProgram = [](const QString& path) { return ProgramCatalog::launch(path); };
  a.macroPicture = [](const DeskMacro& macro) { return macro.jpeg(); };
  a.symbolPicture = [](const QString& symbol) { return SymbolCatalog::jpeg(symbol); };
  a.programPicture = [](const QString& path) { return ProgramCatalog::iconJPEG(path); };
  a.symbolExists = [](const QString& symbol) { return SymbolCatalog::exists(symbol); };
  return a;
}

ProgramMap::ProgramMap(const QString& folder, Actions actions) : actions_(std::move(actions)) {
  const QString dir = Files::folder(QString::fromLatin1(Files::kMain));
  // When no folder is given back, the same path is put together by hand, so url_ is never left
  // empty.
  const QString base = dir.isEmpty() ? Files::appSupport() + QLatin1Char('/') + QLatin1String(Files::kMain) : dir;
  url_ = base + QLatin1Char('/') + kPrograms;
  hostID_ = hostIdIn(base + QLatin1Char('/') + kComputerId);

  const QString legacy = Files::appSupport() + QLatin1Char('/') + folder + QLatin1Char('/') + kPrograms;
  // Copies only while the new file does not exist, so later starts cannot overwrite newer choices
  // with the legacy ones. It must run before the read below, which then picks up the copy.
  if (!QFileInfo::exists(url_) && !folder.isEmpty() && QFileInfo(legacy).isFile()) QFile::copy(legacy, url_);

  const auto bytes = Files::read(url_);
  // With no readable file the model starts with empty lists and the default grid; text that is not
  // a JSON object ends the same way.
  if (!bytes) return;
  const QJsonDocument doc = QJsonDocument::fromJson(*bytes);
  if (doc.isObject()) load(doc.object());
}

std::shared_ptr<ProgramMap> ProgramMap::create(const QString& folder, Actions actions) {
  // The model must be owned by a shared_ptr: postButtons uses weak_from_this, which is empty for
  // an object made in any other way, and onButtons would then not be called.
  return std::make_shared<ProgramMap>(folder, std::move(actions));
}

// Reads each part on its own, so a bad one does not cost the others. What is skipped here is also
// gone from the file after the next save, since saving writes only what is in memory.
void ProgramMap::load(const QJsonObject& root) {
  const std::lock_guard guard(lock_);
  const QJsonObject paths = root.value(QLatin1String("paths")).toObject();
  for (auto it = paths.begin(); it != paths.end(); ++it) {
    if (it.value().isString()) paths_.insert(it.key(), it.value().toString());
  }
  // One element that is not a string rejects the whole list, and enabled_ stays empty.
  if (const auto list = strings(root.value(QLatin1String("enabled")))) enabled_ = unique(*list);
  if (root.value(QLatin1String("active")).isString()) active_ = root.value(QLatin1String("active")).toString();

  const auto columns = integer(root.value(QLatin1String("columns")));
  const auto rows = integer(root.value(QLatin1String("rows")));
  // Columns and rows are taken together or not at all: 3 columns with 9 rows leaves the default of
  // 2 by 3. setGrid keeps the same limits.
  if (columns && rows && *columns >= 2 && *columns <= 4 && *rows >= 2 && *rows <= 5) {
    gridColumns_ = *columns;
    gridRows_ = *rows;
  }

  const QJsonObject phones = root.value(QLatin1String("phones")).toObject();
  for (auto it = phones.begin(); it != phones.end(); ++it) {
    if (!it.value().isObject()) continue;
    const QJsonObject p = it.value().toObject();
    Phone phone;
    phone.name = p.value(QLatin1String("name")).toString();
    // A phone with a missing or bad list is still kept, with no buttons; it does not fall back to
    // the global list.
    phone.enabled = unique(strings(p.value(QLatin1String("enabled"))).value_or(QStringList()));
    phones_[it.key()] = phone;
  }

  for (const QJsonValue& d : root.value(QLatin1String("decks")).toArray()) {
    if (!d.isObject()) continue;
    const QJsonObject page = d.toObject();
    Deck deck;
    deck.id = page.value(QLatin1String("id")).toString();
    deck.name = page.value(QLatin1String("name")).toString().trimmed();
    deck.app = page.value(QLatin1String("app")).toString();
    if (deck.id.isEmpty() || deck.name.isEmpty() || deck.app.isEmpty()) continue;
    for (const QJsonValue& k : page.value(QLatin1String("keys")).toArray()) {
      if (!k.isObject()) continue;
      const QJsonObject key = k.toObject();
      Shortcut s;
      s.id = key.value(QLatin1String("id")).toString();
      s.title = key.value(QLatin1String("title")).toString().trimmed();
      s.chord = key.value(QLatin1String("chord")).toString();
      // A key needs a chord that still parses, or it is dropped.
      if (s.id.isEmpty() || s.title.isEmpty() || !KeyChord::parse(s.chord)) continue;
      // An unknown symbol costs the key only its picture, not its place on the page.
      s.symbol = testedSymbol(key.value(QLatin1String("symbol")).toString());
      deck.keys.push_back(s);
    }
    decks_.push_back(deck);
  }
}

// Must use the same key names as load, or a value is lost on the next start. The buttons set by
// replaceButtons and the marks of sent pictures are left out, so they last only as long as the
// process.
QJsonObject ProgramMap::snapshotLocked() const {
  QJsonObject paths;
  for (auto it = paths_.cbegin(); it != paths_.cend(); ++it) paths.insert(it.key(), it.value());
  QJsonObject phones;
  for (const auto& [id, phone] : phones_) {
    phones.insert(id, QJsonObject{{QStringLiteral("name"), phone.name}, {QStringLiteral("enabled"), toArray(phone.enabled)}});
  }
  QJsonArray decks;
  for (const Deck& deck : decks_) {
    QJsonArray keys;
    for (const Shortcut& s : deck.keys) {
      keys.append(QJsonObject{{QStringLiteral("id"), s.id},
                              {QStringLiteral("title"), s.title},
                              {QStringLiteral("chord"), s.chord},
                              {QStringLiteral("symbol"), s.symbol}});
    }
    decks.append(QJsonObject{{QStringLiteral("id"), deck.id},
                             {QStringLiteral("name"), deck.name},
                             {QStringLiteral("app"), deck.app},
                             {QStringLiteral("keys"), keys}});
  }
  return QJsonObject{{QStringLiteral("paths"), paths},     {QStringLiteral("enabled"), toArray(enabled_)},
                     {QStringLiteral("active"), active_},  {QStringLiteral("phones"), phones},
                     {QStringLiteral("columns"), gridColumns_}, {QStringLiteral("rows"), gridRows_},
                     {QStringLiteral("decks"), decks}};
}

// The caller holds the lock, so writes land in the order of the changes.
void ProgramMap::saveLocked() {
  Files::writeAtomic(url_, QJsonDocument(snapshotLocked()).toJson(QJsonDocument::Indented));
}

void ProgramMap::postButtons() {
  // The weak pointer keeps a waiting notice from prolonging the model's life; if the model is gone
  // by then, nothing is called. onButtons is read only when the notice runs, on the main thread.
  Main::async([weak = weak_from_this()] {
    const auto self = weak.lock();
    if (self && self->onButtons) self->onButtons();
  });
}

QString ProgramMap::resolveLocked(const QString& phone) const { return phone.isEmpty() ? active_ : phone; }

// Gives a reference into the guarded state, so it may be used only while the lock is held. A phone
// without an entry gets the global list.
const QStringList& ProgramMap::listLocked(const QString& phone) const {
  const auto it = phones_.find(resolveLocked(phone));
  return it != phones_.end() ? it->second.enabled : enabled_;
}

// Editing through this for a phone without an entry changes the global list itself.
QStringList& ProgramMap::listLocked(const QString& phone) {
  const auto it = phones_.find(resolveLocked(phone));
  return it != phones_.end() ? it->second.enabled : enabled_;
}

// Touches no field guarded by the lock, so load can call it with the lock held and addShortcut
// without it. symbolExists must be set: calling an empty std::function throws.
QString ProgramMap::testedSymbol(const QString& symbol) const {
  return !symbol.isEmpty() && actions_.symbolExists(symbol) ? symbol : QString();
}

// Keeps the first of equal strings and their order, so a, b, a gives a, b.
QStringList ProgramMap::unique(const QStringList& list) {
  QStringList out;
  QSet<QString> kept;
  for (const QString& s : list) {
    if (kept.contains(s)) continue;
    kept.insert(s);
    out << s;
  }
  return out;
}

void ProgramMap::seen(const QString& id, const QString& name) {
  const QString phone = id.trimmed();
  if (phone.isEmpty()) return;
  {
    const std::lock_guard guard(lock_);
    // Only a new id meets the limit; a known phone is updated and made active even when the table
    // is full.
    if (phones_.find(phone) == phones_.end()) {
      if (phones_.size() >= kMostPhones) return;
      Phone fresh;
      // The first phone takes over the buttons chosen before any phone was known.
      if (phones_.empty()) fresh.enabled = std::exchange(enabled_, QStringList());
      // The exchange above empties the global list, so the buttons move rather than being copied,
      // and the second phone starts with none.
      phones_[phone] = fresh;
    }
    // A blank name does not wipe out one learned earlier.
    if (!name.trimmed().isEmpty()) phones_[phone].name = name;
    active_ = phone;
    saveLocked();
  }
  postButtons();
}

QString ProgramMap::phoneTitle() const {
  const std::lock_guard guard(lock_);
  const auto it = phones_.find(active_);
  return it != phones_.end() ? it->second.name : QString();
}
