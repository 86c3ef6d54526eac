/*
 * Checks that OutsideText::cap() keeps at most 200 characters, counted in code points rather than
 * UTF-16 units, and does not cut a letter from its marks unless one cluster alone is over the
 * limit.
 */
#include "language/outside_text.h"

#include <gtest/gtest.h>

namespace {

QString many(qsizetype n, char c = 'a') { return QString(n, QLatin1Char(c)); }

TEST(OutsideText, CapsAtTwoHundredCharactersWhereACharacterEnds) {
  const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");  // one character, two UTF-16 units
  const QString acute = QString::fromUtf8("\xCC\x81");          // a combining mark
  struct Case {
    const char* name;
    QString text;
    QString capped;
  };
  // In the mark case the e is character 200 and its mark 201, so both go and 199 remain; the
  // endless cluster has no earlier end, so e and 199 marks stay.
  const Case cases[] = {
      {"empty", {}, {}},
      {"short", QStringLiteral("Ada"), QStringLiteral("Ada")},
      {"exactly the limit", many(200), many(200)},
      {"a huge name", many(700000), many(200)},
      {"a pair at the end stays whole", many(199) + smile + smile, many(199) + smile},
      {"pairs count as one character", QString(smile).repeated(300), QString(smile).repeated(200)},
      {"a mark stays with its letter", many(199) + QStringLiteral("e") + acute + QStringLiteral("x"), many(199)},
      {"one endless cluster is cut all the same", QStringLiteral("e") + acute.repeated(5000),
       QStringLiteral("e") + acute.repeated(199)},
      {"a lone surrogate is one character", QString(QChar(0xD800)) + many(300), QString(QChar(0xD800)) + many(199)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutsideText::cap(c.text), c.capped);
  }
}

}  // namespace
