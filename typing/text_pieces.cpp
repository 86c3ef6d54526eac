/*
 * Cuts text into plain runs and key tokens in one pass over user-perceived characters. Splitting
 * first records the character bounds and the next closing brace for each position, then asks isKey
 * about each candidate token. Both isKey and the emitted key pieces use the same trimmed,
 * upper-case form, which Injector compares exactly. The self-test runs a splitter over fixed cases
 * and describes the first mismatch.
 */
#include "typing/text_pieces.h"

#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <utility>

namespace {

// Token names are compared in this form, whatever the user's locale.
QString normalForm(const QString& inside) { return inside.trimmed().toUpper(); }

// Returns the start of each character plus the end of the text, so n characters give n + 1
// entries: "ab" gives 0, 1, 2. Empty text gives just 0, which split reads as a count of zero.
std::vector<qsizetype> graphemeBounds(const QString& text) {
  std::vector<qsizetype> bounds{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  while (finder.toNextBoundary() > 0) bounds.push_back(finder.position());
  if (bounds.back() != text.size()) bounds.push_back(text.size());
  return bounds;
}

// Accepts F1 to F12 in normal form. The first digit must be 1 to 9, which refuses "F0" and "F05";
// a second digit is allowed only after 1 and up to 2, so "F12" passes and "F13" does not.
bool isFunctionKey(const QString& u) {
  if (u.size() < 2 || u.size() > 3 || u[0] != QLatin1Char('F')) return false;
  const QStringView digits = QStringView(u).mid(1);
  if (digits[0] < QLatin1Char('1') || digits[0] > QLatin1Char('9')) return false;
  if (digits.size() == 1) return true;
  return digits[0] == QLatin1Char('1') && digits[1] >= QLatin1Char('0') && digits[1] <= QLatin1Char('2');
}

// Marks count as well, because one visible letter may be a base letter followed by combining
// accents.
bool isLetterOrMark(char32_t scalar) {
  switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
      return true;
    default:
      return false;
  }
}

// "CTRL+" followed by exactly one user-perceived character made of letters.
bool isControlLetter(const QString& u) {
  static const QString prefix = QStringLiteral("CTRL+");
  if (!u.startsWith(prefix)) return false;
  const QString rest = u.mid(prefix.size());
  // Two bounds mean exactly one character; "AB" has three and is refused. Letters outside A to Z
  // pass here, so "{CTRL+Ä}" becomes a key piece, for which Injector then presses nothing.
  if (rest.isEmpty() || graphemeBounds(rest).size() != 2) return false;
  for (const char32_t scalar : rest.toUcs4())
    if (!isLetterOrMark(scalar)) return false;
  return true;
}

QString describe(const std::vector<TextPiece>& pieces) {
  QStringList parts;
  for (const TextPiece& piece : pieces)
    parts << (piece.kind == TextPiece::Kind::text ? QStringLiteral("text(\"") : QStringLiteral("key(\"")) +
                 piece.value + QStringLiteral("\")");
  return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

}  // namespace

bool TextPieces::isKey(const QString& inside) {
  static const QSet<QString> plainKeys{QStringLiteral("ENTER"), QStringLiteral("TAB"), QStringLiteral("ESC"),
                                       QStringLiteral("ESCAPE")};
  const QString u = normalForm(inside);
  return plainKeys.contains(u) || isFunctionKey(u) || isControlLetter(u);
}

std::vector<TextPiece> TextPieces::split(const QString& text) {
  const std::vector<qsizetype> bounds = graphemeBounds(text);
  const size_t count = bounds.size() - 1;
  auto isChar = [&](size_t i, char c) {
    // A brace counts only as a character of a single UTF-16 unit; one joined with a combining mark
    // is plain text.
    return bounds[i + 1] - bounds[i] == 1 && text[bounds[i]] == QLatin1Char(c);
  };
  // nextClose[i]: the first "}" at or after character i, or count when none;
  // built once so that many unclosed braces stay linear.
  std::vector<size_t> nextClose(count + 1, count);
  // Filled from the back, since each entry may copy the one after it. The extra last entry stays
  // at count, so looking up i + 1 is valid even for a brace that ends the text.
  for (size_t i = count; i-- > 0;) nextClose[i] = isChar(i, '}') ? i : nextClose[i + 1];

  std::vector<TextPiece> pieces;
  qsizetype bufferStart = 0;  // plain text runs from here to the current character
  size_t i = 0;
  while (i < count) {
    if (isChar(i, '{')) {
      const size_t close = nextClose[i + 1];
      // Refuses a brace that is never closed and the empty pair "{}".
      if (close < count && close > i + 1) {
        const qsizetype from = bounds[i + 1];
        const QString inside = text.mid(from, bounds[close] - from);
        if (isKey(inside)) {
          // Adjacent tokens, or a token at the start, leave nothing to flush, so no empty text
          // piece arises.
          if (bounds[i] > bufferStart) pieces.push_back(TextPiece::text(text.mid(bufferStart, bounds[i] - bufferStart)));
          pieces.push_back(TextPiece::key(normalForm(inside)));
          // Continues behind the closing brace. In "A{ENTER}B" the brace opens at 1 and closes at
          // 7, so both the scan and the next plain run start at 8.
          i = close + 1;
          bufferStart = bounds[i];
          continue;
        }
      }
    }
    // Moves on by one character rather than past the closing brace, so an inner brace gets its own
    // try: "{{ENTER}}" gives the text "{", the key ENTER and the text "}".
    ++i;
  }
  if (text.size() > bufferStart) pieces.push_back(TextPiece::text(text.mid(bufferStart)));
  return pieces;
}

std::optional<QString> TextPieces::selfTest(
    const std::function<std::vector<TextPiece>(const QString&)>& splitter) {
  using P = TextPiece;
  const std::pair<QString, std::vector<TextPiece>> cases[] = {
      {QStringLiteral("Hallo"), {P::text(QStringLiteral("Hallo"))}},
      {QStringLiteral("A{ENTER}B"),
       {P::text(QStringLiteral("A")), P::key(QStringLiteral("ENTER")), P::text(QStringLiteral("B"))}},
      {QStringLiteral("{TAB}{ESC}"), {P::key(QStringLiteral("TAB")), P::key(QStringLiteral("ESC"))}},
      {QStringLiteral("{CTRL+C}"), {P::key(QStringLiteral("CTRL+C"))}},
      {QStringLiteral("{F5}"), {P::key(QStringLiteral("F5"))}},
      {QStringLiteral("Preis {12}"), {P::text(QStringLiteral("Preis {12}"))}},
      {QStringLiteral("{{Name}}"), {P::text(QStringLiteral("{{Name}}"))}},
  };
  for (const auto& [input, expected] : cases) {
    const std::vector<TextPiece> actual = splitter(input);
    if (actual != expected) return QStringLiteral("Split falsch für ") + input + QStringLiteral(": ") + describe(actual);
  }
  return std::nullopt;
}

std::optional<QString> TextPieces::selfTest() { return selfTest(&TextPieces::split); }
