/*
 * Looks up one text of a widget by id and language. The public functions differ only in the column
 * number they hand to field(); the forms without a language first ask Tongue for the current one.
 * field() finds the id's rows in a hash that is built on the first lookup and not changed
 * afterwards.
 */
#include "widgets/widget_words.h"

#include "language/tongue.h"
#include "widgets/widget_words_table.h"

#include <QHash>

#include <vector>

namespace {

// Widget id → its rows, one per language; built once, read without a lock.
// The texts stay in the table's own UTF-8 and only the one asked for
// becomes a QString.
using Table = QHash<QString, std::vector<const WidgetWordsRow*>>;

Table build() {
  Table table;
  // Keeps addresses, so the table's rows must stay in place as long as lookups are made.
  for (const WidgetWordsRow& row : WidgetWordsTable::rows()) table[QString::fromUtf8(row.id)].push_back(&row);
  return table;
}

const Table& table() {
  static const Table built = build();
  return built;
}

const char* text(const WidgetWordsRow& row, std::size_t index) {
  switch (index) {
    case 0: return row.group;
    case 1: return row.name;
    default: return row.detail;
  }
}

QString field(const QString& id, std::size_t index, const QString& language) {
  const auto entry = table().constFind(id);
  if (entry == table().cend()) return id;
  // The wanted language outranks row order: asked for "fr" with rows de, en, the first pass finds
  // nothing and the second returns en.
  for (const QString& code : {language, QStringLiteral("en"), QStringLiteral("de")})
    for (const WidgetWordsRow* row : *entry)
      if (code == QLatin1String(row->language)) return QString::fromUtf8(text(*row, index));
  return id;
}

}  // namespace

QString WidgetWords::group(const QString& id, const QString& language) { return field(id, 0, language); }
QString WidgetWords::name(const QString& id, const QString& language) { return field(id, 1, language); }
QString WidgetWords::detail(const QString& id, const QString& language) { return field(id, 2, language); }

QString WidgetWords::group(const QString& id) { return group(id, Tongue::resolved()); }
QString WidgetWords::name(const QString& id) { return name(id, Tongue::resolved()); }
QString WidgetWords::detail(const QString& id) { return detail(id, Tongue::resolved()); }
