#pragma once

#include <QString>

// One piece of a text to type: plain text to insert, or the name of a key to
// press ("ENTER", "F5", "CTRL+C"; always trimmed and upper-cased).
struct TextPiece {
  enum class Kind { text, key };

  Kind kind = Kind::text;
  QString value;

  static TextPiece text(QString value) { return {Kind::text, std::move(value)}; }
  static TextPiece key(QString value) { return {Kind::key, std::move(value)}; }

  bool operator==(const TextPiece&) const = default;
};
