#include "language/outside_text.h"

#include <QTextBoundaryFinder>

QString OutsideText::cap(const QString& text) {
  qsizetype end = 0;
  for (qsizetype characters = 0; end < text.size() && characters < kLongest; ++characters)
    end += text[end].isHighSurrogate() && end + 1 < text.size() && text[end + 1].isLowSurrogate() ? 2 : 1;
  if (end == text.size()) return text;
  // The boundary at `end` depends on the character after it, so the finder
  // sees that one too.
  const qsizetype after = text[end].isHighSurrogate() && end + 1 < text.size() ? end + 2 : end + 1;
  const QString head = text.left(after);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
  finder.setPosition(end);
  if (!finder.isAtBoundary() && finder.toPreviousBoundary() > 0) end = finder.position();
  return text.left(end);
}
