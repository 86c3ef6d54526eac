#include "widgets/widget_words.h"

#include "language/tongue.h"
#include "widgets/widget_words_table.h"

#include <QHash>

#include <array>

namespace {

using Texts = std::array<QString, 3>;
using Table = QHash<QString, QHash<QString, Texts>>;

Table build() {
  Table table;
  for (const WidgetWordsRow& row : WidgetWordsTable::rows()) {
    table[QString::fromUtf8(row.id)].insert(
        QString::fromUtf8(row.language),
        Texts{QString::fromUtf8(row.group), QString::fromUtf8(row.name), QString::fromUtf8(row.detail)});
  }
  return table;
}

const Table& table() {
  static const Table built = build();
  return built;
}

QString field(const QString& id, std::size_t index, const QString& language) {
  const auto entry = table().constFind(id);
  if (entry == table().cend()) return id;
  for (const QString& code : {language, QStringLiteral("en"), QStringLiteral("de")}) {
    const auto texts = entry->constFind(code);
    if (texts != entry->cend()) return index < texts->size() ? texts->at(index) : id;
  }
  return id;
}

}  // namespace

QString WidgetWords::group(const QString& id, const QString& language) { return field(id, 0, language); }
QString WidgetWords::name(const QString& id, const QString& language) { return field(id, 1, language); }
QString WidgetWords::detail(const QString& id, const QString& language) { return field(id, 2, language); }

QString WidgetWords::group(const QString& id) { return group(id, Tongue::resolved()); }
QString WidgetWords::name(const QString& id) { return name(id, Tongue::resolved()); }
QString WidgetWords::detail(const QString& id) { return detail(id, Tongue::resolved()); }
