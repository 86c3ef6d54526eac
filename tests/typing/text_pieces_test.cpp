#include "typing/text_pieces.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using P = TextPiece;

P text(const char16_t* s) { return P::text(QString::fromUtf16(s)); }
P key(const char16_t* s) { return P::key(QString::fromUtf16(s)); }

struct Case {
  const char16_t* input;
  std::vector<TextPiece> expected;
};

void PrintTo(const Case& c, std::ostream* os) { *os << QString::fromUtf16(c.input).toStdString(); }

class SplitTest : public testing::TestWithParam<Case> {};

TEST_P(SplitTest, Pieces) {
  const Case& c = GetParam();
  EXPECT_EQ(TextPieces::split(QString::fromUtf16(c.input)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    testing::Values(
        Case{u"", {}},
        Case{u"{", {text(u"{")}},
        Case{u"abc{", {text(u"abc{")}},
        Case{u"a{ENTER", {text(u"a{ENTER")}},
        Case{u"{}", {text(u"{}")}},
        Case{u"{ }", {text(u"{ }")}},
        // Doubled braces: the outer "{" is text and the scan resumes inside it.
        Case{u"{{ENTER}}", {text(u"{"), key(u"ENTER"), text(u"}")}},
        Case{u"{ENTER}}", {key(u"ENTER"), text(u"}")}},
        Case{u"{{Name}}", {text(u"{{Name}}")}},
        Case{u"{ enter }{Enter}", {key(u"ENTER"), key(u"ENTER")}},
        Case{u"{\n\ttab\u00a0}", {key(u"TAB")}},
        Case{u"{f12}{F1}{F13}{F0}{F01}", {key(u"F12"), key(u"F1"), text(u"{F13}{F0}{F01}")}},
        Case{u"{ctrl+v}", {key(u"CTRL+V")}},
        Case{u"{CTRL+\u00e4}", {key(u"CTRL+\u00c4")}},
        // A letter with a combining mark is one character; letters and marks only.
        Case{u"{ctrl+e\u0301}", {key(u"CTRL+E\u0301")}},
        Case{u"{CTRL+1}{CTRL+ C}{CTRL+CC}{CTRL+}", {text(u"{CTRL+1}{CTRL+ C}{CTRL+CC}{CTRL+}")}},
        // Upper-casing may lengthen a letter: "ß" becomes "SS", two characters.
        Case{u"{ctrl+\u00df}", {text(u"{ctrl+\u00df}")}},
        Case{u"x{ESCAPE}y{TAB}", {text(u"x"), key(u"ESCAPE"), text(u"y"), key(u"TAB")}},
        Case{u"a {x} {ESC} b", {text(u"a {x} "), key(u"ESC"), text(u" b")}},
        // "{" with a combining mark is not a brace, nor is "}" with one.
        Case{u"{\u0301ENTER}", {text(u"{\u0301ENTER}")}},
        Case{u"{ENTER}\u0301", {text(u"{ENTER}\u0301")}},
        Case{u"\U0001F600{TAB}\U0001F600", {text(u"\U0001F600"), key(u"TAB"), text(u"\U0001F600")}}));

TEST(TextPiecesSelfTest, PassesAndReportsTheFirstFailingCase) {
  EXPECT_EQ(TextPieces::selfTest(), std::nullopt);

  const auto broken = [](const QString& s) {
    return s == QStringLiteral("{CTRL+C}") ? std::vector{P::text(s)} : TextPieces::split(s);
  };
  EXPECT_EQ(TextPieces::selfTest(broken), QStringLiteral("Split falsch für {CTRL+C}: [text(\"{CTRL+C}\")]"));
}

}  // namespace
