#include "language/tongue.h"

#include "language/text_table.h"
#include "platform/cached_file.h"
#include "platform/files.h"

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
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(bytes);
  if (decoder.hasError()) return std::nullopt;
  return text;
}

QString resolveSystem(QString preferred) {
  preferred.replace(QLatin1Char('_'), QLatin1Char('-'));
  if (isSupported(preferred)) return preferred;
  const QStringList parts = preferred.split(QLatin1Char('-'), Qt::SkipEmptyParts);
  const QString base = parts.isEmpty() ? QString() : parts.first();
  if (base == QLatin1String("pt")) return QStringLiteral("pt-BR");
  if (base == QLatin1String("zh")) return QStringLiteral("zh-Hans");
  if (isSupported(base)) return base;
  return QStringLiteral("de");
}

// German key → language code → text; built once, read without a lock.
using Table = QHash<QString, QHash<QString, QString>>;

const Table& table() {
  static const Table built = [] {
    Table result;
    for (const auto& row : TextTable::rows()) {
      auto& entry = result[QString::fromUtf8(row.german)];
      for (std::size_t i = 0; i < TextTable::kLanguageCount; ++i)
        if (row.texts[i] != nullptr && row.texts[i][0] != '\0')
          entry.insert(QString::fromLatin1(TextTable::kLanguages[i]), QString::fromUtf8(row.texts[i]));
    }
    return result;
  }();
  return built;
}

QString translate(const QString& german, const QString& language) {
  if (language == QLatin1String("de")) return german;
  const auto entry = table().constFind(german);
  if (entry == table().constEnd()) return german;
  if (const auto text = entry->constFind(language); text != entry->constEnd()) return *text;
  if (const auto english = entry->constFind(QStringLiteral("en")); english != entry->constEnd()) return *english;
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
  Files::writePlain(Files::mainFile(kStoreName), id.toUtf8());
  store().forget();
}

QString Tongue::resolved() {
  const QString choice = code();
  if (choice != QLatin1String("system")) return isSupported(choice) ? choice : QStringLiteral("de");
  const QStringList preferred = g_source.load()();
  return resolveSystem(preferred.isEmpty() ? QStringLiteral("de") : preferred.first());
}

QString Tongue::t(const QString& german) { return translate(german, resolved()); }

QString Tongue::t(const QString& german, const QString& argument) { return fill(t(german), argument); }

void Tongue::setLanguageSource(LanguageSource source) { g_source.store(source ? source : &desktopLanguages); }

QString L(const QString& german, const QString& /*english*/) { return Tongue::t(german); }

QString F(const QString& german, const QString& argument) { return Tongue::t(german, argument); }
