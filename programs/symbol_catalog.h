#pragma once

#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// The symbols a shortcut key can carry: the symbolic icons of the icon theme,
// named without their "-symbolic" suffix. All members are safe on any thread.
namespace SymbolCatalog {

// Every symbol name, sorted by code point; built once, on first use.
const QStringList& names();

// The names that fit a search text, in the order of names(); all of them for
// a blank search.
QStringList matching(const QString& query);

// The search itself over a given list and its search words (name → words,
// lower case, joined by blanks).
QStringList search(const QStringList& names, const QHash<QString, QString>& keywords,
                   const QString& query);

// Whether the theme has a symbol of that name (false for an empty name).
bool exists(const QString& name);

// The symbol drawn into a transparent square of `pixels`; null for an empty
// or unknown name.
QImage image(const QString& name, double pixels);

// The button picture of a symbol: 256 × 256 JPEG on white, standard Base64;
// cached once drawn. None for an empty or unknown name or a failed drawing.
std::optional<QString> jpeg(const QString& name);

}  // namespace SymbolCatalog
