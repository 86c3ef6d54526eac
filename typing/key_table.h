#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>
#include <utility>
#include <vector>

// The keys a chord may use: 69 lower-case names with the ANSI position codes
// of their keys, the characters the printing ones stand for, and the labels
// the chords show for them.
namespace KeyTable {

std::optional<QString> name(quint16 code);
std::optional<quint16> code(const QString& name);
// The character a printing key's name stands for (a letter in lower case, a
// digit, a symbol: "quote" is the apostrophe); none for the keys that print
// nothing (Return, Tab, Space, Escape, the deletes, arrows, F-keys).
std::optional<char16_t> prints(const QString& name);
// The name of the printing key that stands for the character, a letter in
// either case; none for other characters.
std::optional<QString> printing(char32_t character);
// The label of a key in a chord's symbol form: a fixed symbol or word, else
// the name upper-cased.
QString label(const QString& name);
// Codes of the modifier keys (Command, Shift, Option, Control on either side,
// and Function), never a chord's key.
bool isModifier(quint16 code);

const std::vector<std::pair<QString, quint16>>& entries();

}  // namespace KeyTable
