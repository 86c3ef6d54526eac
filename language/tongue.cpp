/*
 * Turns a German interface text into the language in effect. A lookup goes from the stored choice,
 * by way of the desktop's preferred language when that choice is "system", to a row of the text
 * table, and falls back to English, then to the German key itself. Threads share the cached file,
 * the atomic language source and two tables built on first use, so no set-up call has to come
 * first.
 */
#include "language/tongue.h"

#include "language/text_table.h"
#include "platform/core/cached_file.h"
#include "platform/core/files.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>

#include <atomic>
#include <optional>

namespace {

QStringList desktopLanguages() { return QLocale::system().uiLanguages(); }

std::atomic<Tongue::LanguageSource> g_source{&desktopLanguages};

const QString kStoreName = QStringLiteral("language.txt");

// Every lookup asks for the choice; the file is read again only when it changed.
CachedFile& store() {
  static CachedFile file;
  return file;
}

bool isChoice(const QString& id) {
  for (const auto& choice : Tongue::choices())
    if (choice.id == id) return true;
  return false;
}

bool isSupported(const QString& code) { return code != QLatin1String("system") && isChoice(code); }

std::optional<QString> decodeUtf8(const QByteArray& bytes) {
  // Stateless makes a sequence cut off at the end of the file an error, not input that a later
  // call would continue.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // decode() converts only when its result becomes a QString, so the type must stay spelled out:
  // with auto, hasError() would be asked before anything was decoded.
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QString resolveSystem(QString preferred) {
  preferred.replace(QLatin1Char('_'), QLatin1Char('-'));
  if (isSupported(preferred)) return preferred;
  const QStringList parts = preferred.split(QLatin1Char('-'), Qt::SkipEmptyParts);
  const QString base = parts.isEmpty() ? QString() : parts.first();
  // Both are listed only with a suffix, so the bare base would not be found: "pt_PT" becomes
  // "pt-PT", then "pt", then "pt-BR". "es_MX" needs no such step, as "es" is listed.
  if (base == QLatin1String("pt")) return QStringLiteral("pt-BR");
  if (base == QLatin1String("zh")) return QStringLiteral("zh-Hans");
  if (isSupported(base)) return base;
  return QStringLiteral("de");
}

// German key → its row; built once, read without a lock. The texts stay in
// the table's own UTF-8 and only the one asked for becomes a QString.
using Table = QHash<QString, const TextTable::Row*>;

const Table& table() {
  static const Table built = [] {
    Table result;
    // The hash points into the rows, so their storage must outlive it; of two rows with the same
    // key the later one wins.
    for (const auto& row : TextTable::rows()) result.insert(QString::fromUtf8(row.german), &row);
    return result;
  }();
  return built;
}

// The row's text in `language`, if it has one.
const char* textAt(const TextTable::Row& row, const QString& language) {
  for (std::size_t i = 0; i < TextTable::kLanguageCount; ++i) {
    if (language != QLatin1String(TextTable::kLanguages[i])) continue;
    // A row listing fewer texts leaves the rest null, so null and empty both count as
    // untranslated.
    const char* text = row.texts[i];
    return text != nullptr && text[0] != '\0' ? text : nullptr;
  }
  return nullptr;
}

QString translate(const QString& german, const QString& language) {
  if (language == QLatin1String("de")) return german;
  const auto entry = table().constFind(german);
  if (entry == table().constEnd()) return german;
  for (const QString& code : {language, QStringLiteral("en")})
    if (const char* text = textAt(**entry, code)) return QString::fromUtf8(text);
  return german;
}

QString fill(QString text, const QString& argument) {
  // QString::replace scans the original text only, so an argument holding
  // "%@" is left as it is.
  return text.replace(QStringLiteral("%@"), argument);
}

}  // namespace

const std::vector<Tongue::Choice>& Tongue::choices() {
  static const std::vector<Choice> list = [] {
    std::vector<Choice> result;
    for (const auto& language : TextTable::languageNames())
      result.push_back({QString::fromUtf8(language.id), QString::fromUtf8(language.name)});
    return result;
  }();
  return list;
}

QString Tongue::code() {
  const auto bytes = store().read(Files::mainPath(kStoreName));
  if (!bytes) return QStringLiteral("system");
  const auto text = decodeUtf8(*bytes);
  if (!text) return QStringLiteral("system");
  const QString id = text->trimmed();
  return isChoice(id) ? id : QStringLiteral("system");
}

void Tongue::setCode(const QString& id) {
  Files::writeAtomic(Files::mainFile(kStoreName), id.toUtf8());
  // Only after the write: forgetting first would let a lookup on another thread load the old
  // contents in between.
  store().forget();
}

QString Tongue::resolved() {
  const QString choice = code();
  if (choice != QLatin1String("system")) return isSupported(choice) ? choice : QStringLiteral("de");
  const QStringList preferred = g_source.load()();
  return resolveSystem(preferred.isEmpty() ? QStringLiteral("de") : preferred.first());
}

QString Tongue::t(const QString& german) { return translate(german, resolved()); }

// The key is looked up with its "%@" still in place; the argument never affects which row is
// found.
QString Tongue::t(const QString& german, const QString& argument) { return fill(t(german), argument); }

void Tongue::setLanguageSource(LanguageSource source) { g_source.store(source ? source : &desktopLanguages); }

QString L(const QString& german, const QString& /*english*/) { return Tongue::t(german); }

QString F(const QString& german, const QString& argument) { return Tongue::t(german, argument); }
