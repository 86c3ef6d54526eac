#include "link/pair_gate.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

using namespace std::chrono_literals;

QString wrong(const QString& code) { return code == QStringLiteral("000000") ? "000001" : "000000"; }

class PairGateTest : public ::testing::Test {
protected:
  // Eight wrong codes in a row: a new code, then a pause.
  void round() {
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(gate.admits(wrong(gate.code())));
  }
  void wait(std::chrono::milliseconds span) { now += span; }

  std::chrono::steady_clock::time_point now{};
  std::vector<QString> codes;  // the codes reported, in order
  PairGate gate{[this] { return now; }, [this](const QString& code) { codes.push_back(code); }};
};

TEST_F(PairGateTest, TheFirstCodeIsSixDigitsAndNotReported) {
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[0-9]{6}\\z")).match(gate.code()).hasMatch())
      << gate.code().toStdString();
  EXPECT_TRUE(codes.empty());
}

TEST_F(PairGateTest, SevenWrongCodesKeepTheCodeTheEighthRenewsIt) {
  const QString first = gate.code();
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(gate.admits(wrong(first)));
  EXPECT_TRUE(codes.empty());
  EXPECT_FALSE(gate.admits(wrong(first)));
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], gate.code());
  // The count starts again: after the pause seven more keep the new code.
  wait(10s);
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(gate.admits(wrong(gate.code())));
  EXPECT_EQ(codes.size(), 1u);
}

TEST_F(PairGateTest, TheCodeMatchesWithBlanksAroundItAndNothingElse) {
  const QString code = gate.code();
  const struct {
    QString given;
    bool admitted;
  } cases[] = {
      {code, true},
      {" " + code, true},
      {code + "\n", true},
      {"\t" + code + " \r\n", true},
      {code.mid(1), false},
      {code + "0", false},
      {code.left(3) + " " + code.mid(3), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(gate.admits(c.given), c.admitted) << c.given.toStdString();
  EXPECT_EQ(gate.code(), code);  // admitting keeps the code
  EXPECT_TRUE(codes.empty());
}

TEST_F(PairGateTest, DuringThePauseEvenTheRightCodeIsRefusedWithoutAStrike) {
  round();
  ASSERT_EQ(codes.size(), 1u);
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(gate.admits(gate.code()));
  for (int i = 0; i < 20; ++i) EXPECT_FALSE(gate.admits(wrong(gate.code())));
  EXPECT_EQ(codes.size(), 1u);
  wait(9999ms);
  EXPECT_FALSE(gate.admits(gate.code()));
  wait(1ms);
  EXPECT_TRUE(gate.admits(gate.code()));
}

TEST_F(PairGateTest, EachFurtherRoundDoublesThePauseUpToFiveMinutes) {
  const std::chrono::seconds pauses[] = {10s, 20s, 40s, 80s, 160s, 300s, 300s};
  for (const auto pause : pauses) {
    SCOPED_TRACE(pause.count());
    const auto before = codes.size();
    round();
    EXPECT_EQ(codes.size(), before + 1);
    wait(pause - 1ms);
    round();  // inside the pause: counts for nothing
    EXPECT_FALSE(gate.admits(gate.code()));
    EXPECT_EQ(codes.size(), before + 1);
    wait(1ms);
  }
  EXPECT_TRUE(gate.admits(gate.code()));
}

TEST_F(PairGateTest, AdmittingAndRenewingClearTheStrikesThePauseAndTheDoubling) {
  const struct {
    const char* name;
    std::function<void()> reset;
    std::size_t codesAfter;  // reports by the reset itself
  } cases[] = {
      {"admitting", [&] { wait(1h); EXPECT_TRUE(gate.admits(gate.code())); }, 0},
      {"renewing", [&] { gate.renew(); }, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Strikes: seven wrong codes, then the reset; one more keeps the code.
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(gate.admits(wrong(gate.code())));
    auto before = codes.size();
    c.reset();
    EXPECT_EQ(codes.size(), before + c.codesAfter);
    EXPECT_FALSE(gate.admits(wrong(gate.code())));
    EXPECT_EQ(codes.size(), before + c.codesAfter);
    wait(1h);
    gate.renew();

    // Pause and doubling: two rounds make a 20 s pause; after the reset the
    // next round counts at once and pauses for 10 s.
    round();
    wait(10s);
    round();
    c.reset();
    before = codes.size();
    round();
    EXPECT_EQ(codes.size(), before + 1);
    wait(10s);
    EXPECT_TRUE(gate.admits(gate.code()));
  }
}

TEST_F(PairGateTest, RenewingReportsTheNewCode) {
  gate.renew();
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_EQ(codes[0], gate.code());
  EXPECT_TRUE(gate.admits(gate.code()));
}

}  // namespace
