#pragma once

#include "typing/text_piece.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

// Cuts a text from the phone into plain text and key tokens in braces. There
// is no escape syntax: a "{" that does not open a valid token is plain text.
namespace TextPieces {

std::vector<TextPiece> split(const QString& text);
// Whether the inside of one brace pair names a key token.
bool isKey(const QString& inside);

// Empty when the built-in cases pass, else the failure text of the first one
// that does not. The second form checks another splitter against the cases.
std::optional<QString> selfTest();
std::optional<QString> selfTest(const std::function<std::vector<TextPiece>(const QString&)>& splitter);

}  // namespace TextPieces
