#pragma once

#include <QString>

// The group, name and description of every widget id in the interface
// languages. A lookup takes the language's entry, else English, else German,
// and answers the id itself when the id has no entry at all.
namespace WidgetWords {

// In the language the interface shows now (evaluated at every call).
QString group(const QString& id);
QString name(const QString& id);
QString detail(const QString& id);

// In the given language code.
QString group(const QString& id, const QString& language);
QString name(const QString& id, const QString& language);
QString detail(const QString& id, const QString& language);

}  // namespace WidgetWords
