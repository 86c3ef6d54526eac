#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// One German search word (lower case) and the terms it adds to a symbol search.
struct SymbolGermanWord {
  QString word;
  QStringList terms;
};

// The German words of the symbol search, in their listing order.
const std::vector<SymbolGermanWord>& symbolGermanWords();
