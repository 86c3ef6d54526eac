#include "typing/key_table.h"

#include <algorithm>
#include <array>

namespace {

struct Key {
  const char* name;
  quint16 code;
};

constexpr Key keys[] = {
    // letters
    {"a", 0}, {"s", 1}, {"d", 2}, {"f", 3}, {"h", 4}, {"g", 5}, {"z", 6}, {"x", 7}, {"c", 8},
    {"v", 9}, {"b", 11}, {"q", 12}, {"w", 13}, {"e", 14}, {"r", 15}, {"y", 16}, {"t", 17},
    {"o", 31}, {"u", 32}, {"i", 34}, {"p", 35}, {"l", 37}, {"j", 38}, {"k", 40}, {"n", 45},
    {"m", 46},
    // digits
    {"1", 18}, {"2", 19}, {"3", 20}, {"4", 21}, {"5", 23}, {"6", 22}, {"7", 26}, {"8", 28},
    {"9", 25}, {"0", 29},
    // punctuation
    {"minus", 27}, {"equal", 24}, {"comma", 43}, {"period", 47}, {"slash", 44},
    {"semicolon", 41}, {"quote", 39}, {"bracketleft", 33}, {"bracketright", 30},
    {"backslash", 42}, {"grave", 50},
    // editing
    {"delete", 51}, {"forwarddelete", 117}, {"return", 36}, {"tab", 48}, {"space", 49},
    {"escape", 53},
    // arrows
    {"left", 123}, {"right", 124}, {"down", 125}, {"up", 126},
    // function keys
    {"f1", 122}, {"f2", 120}, {"f3", 99}, {"f4", 118}, {"f5", 96}, {"f6", 97}, {"f7", 98},
    {"f8", 100}, {"f9", 101}, {"f10", 109}, {"f11", 103}, {"f12", 111},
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

QString KeyTable::label(const QString& name) {
  for (const Label& l : labels)
    if (name == QLatin1String(l.name)) return QString::fromUtf16(l.label);
  return name.toUpper();
}

bool KeyTable::isModifier(quint16 code) {
  return std::find(modifierCodes.begin(), modifierCodes.end(), code) != modifierCodes.end();
}
