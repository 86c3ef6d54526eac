/*
 * Answers lookups between key names, position codes, printed characters and labels from constant
 * tables. Name and code lookups scan a list built once from the key rows, while the character
 * lookups scan the rows themselves. The scans take the first match, so names and codes must stay
 * unique. A code stands for a place on the keyboard, not for what the current layout prints there;
 * PrintedKey makes that connection.
 */
#include "typing/key_table.h"

#include <algorithm>
#include <array>

namespace {

struct Key {
  const char* name;
  quint16 code;
  char prints;  // the character the name stands for; none for keys that print nothing
};

// The names are part of stored chords: renaming one makes KeyChord::parse refuse older texts, and
// a "+" in a name would be split apart there. The codes do not follow the digits (5 is 23, 6 is
// 22), so they cannot be computed.
constexpr Key keys[] = {
    // letters
    {"a", 0, 'a'}, {"s", 1, 's'}, {"d", 2, 'd'}, {"f", 3, 'f'}, {"h", 4, 'h'}, {"g", 5, 'g'},
    {"z", 6, 'z'}, {"x", 7, 'x'}, {"c", 8, 'c'}, {"v", 9, 'v'}, {"b", 11, 'b'}, {"q", 12, 'q'},
    {"w", 13, 'w'}, {"e", 14, 'e'}, {"r", 15, 'r'}, {"y", 16, 'y'}, {"t", 17, 't'}, {"o", 31, 'o'},
    {"u", 32, 'u'}, {"i", 34, 'i'}, {"p", 35, 'p'}, {"l", 37, 'l'}, {"j", 38, 'j'}, {"k", 40, 'k'},
    {"n", 45, 'n'}, {"m", 46, 'm'},
    // digits
    {"1", 18, '1'}, {"2", 19, '2'}, {"3", 20, '3'}, {"4", 21, '4'}, {"5", 23, '5'}, {"6", 22, '6'},
    {"7", 26, '7'}, {"8", 28, '8'}, {"9", 25, '9'}, {"0", 29, '0'},
    // punctuation
    {"minus", 27, '-'}, {"equal", 24, '='}, {"comma", 43, ','}, {"period", 47, '.'},
    {"slash", 44, '/'}, {"semicolon", 41, ';'}, {"quote", 39, '\''}, {"bracketleft", 33, '['},
    {"bracketright", 30, ']'}, {"backslash", 42, '\\'}, {"grave", 50, '`'},
    // editing
    {"delete", 51, 0}, {"forwarddelete", 117, 0}, {"return", 36, 0}, {"tab", 48, 0}, {"space", 49, 0},
    {"escape", 53, 0},
    // arrows
    {"left", 123, 0}, {"right", 124, 0}, {"down", 125, 0}, {"up", 126, 0},
    // function keys
    {"f1", 122, 0}, {"f2", 120, 0}, {"f3", 99, 0}, {"f4", 118, 0}, {"f5", 96, 0}, {"f6", 97, 0},
    {"f7", 98, 0}, {"f8", 100, 0}, {"f9", 101, 0}, {"f10", 109, 0}, {"f11", 103, 0}, {"f12", 111, 0},
};

struct Label {
  const char* name;
  const char16_t* label;
};

// Never translated.
constexpr Label labels[] = {
    {"return", u"↩"}, {"tab", u"⇥"}, {"escape", u"esc"}, {"space", u"Leertaste"},
    {"minus", u"-"}, {"equal", u"="}, {"comma", u","}, {"period", u"."}, {"slash", u"/"},
    {"delete", u"Löschen"}, {"forwarddelete", u"Entf"}, {"left", u"←"}, {"right", u"→"},
    {"down", u"↓"}, {"up", u"↑"},
};

constexpr std::array<quint16, 9> modifierCodes{54, 55, 56, 58, 59, 60, 61, 62, 63};

}  // namespace

// Built on the first call and unchanged afterwards. C++ guards the initialisation of a local
// static, so KeyChord::parse may reach it from several threads.
const std::vector<std::pair<QString, quint16>>& KeyTable::entries() {
  static const std::vector<std::pair<QString, quint16>> table = [] {
    std::vector<std::pair<QString, quint16>> built;
    for (const Key& key : keys) built.emplace_back(QString::fromLatin1(key.name), key.code);
    return built;
  }();
  return table;
}

std::optional<QString> KeyTable::name(quint16 code) {
  for (const auto& [name, c] : entries())
    if (c == code) return name;
  return std::nullopt;
}

std::optional<quint16> KeyTable::code(const QString& name) {
  for (const auto& [n, code] : entries())
    if (n == name) return code;
  return std::nullopt;
}

std::optional<char16_t> KeyTable::prints(const QString& name) {
  for (const Key& key : keys)
    if (key.prints && name == QLatin1String(key.name)) return char16_t(key.prints);
  return std::nullopt;
}

// Only A to Z are folded, so 'Q' finds "q" but 'Ä' finds nothing. The test for a nonzero prints
// matters: without it character 0 would match "delete", the first row that prints nothing.
std::optional<QString> KeyTable::printing(char32_t character) {
  const char32_t lower = character >= U'A' && character <= U'Z' ? character - U'A' + U'a' : character;
  for (const Key& key : keys)
    if (key.prints && char32_t(key.prints) == lower) return QString::fromLatin1(key.name);
  return std::nullopt;
}

// Names without a row in labels fall through to upper case: "k" shows as "K", "f5" as "F5".
QString KeyTable::label(const QString& name) {
  for (const Label& l : labels)
    if (name == QLatin1String(l.name)) return QString::fromUtf16(l.label);
  return name.toUpper();
}

bool KeyTable::isModifier(quint16 code) {
  return std::find(modifierCodes.begin(), modifierCodes.end(), code) != modifierCodes.end();
}
