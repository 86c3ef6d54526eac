/*
 * Checks how a phone gets in, by the code or by a stored token, and how wrong codes are held back.
 * Eight wrong codes, counted over all phones together, bring a new code and start a pause in which
 * even the right one is refused. A pairing, renewCode() and clearPairs() each set the count and
 * the pause back. The first tests leave the clock alone; RadioPauseTest moves it by hand to find
 * the exact end of a pause.
 */
#include "tests/link/radio_fixture.h"

namespace {

// A code sure to differ from the given one; a fixed guess alone could happen to be right.
QString wrong(const QString& code) { return code == QStringLiteral("000000") ? "000001" : "000000"; }

TEST_F(RadioTest, SevenWrongCodesKeepTheCodeTheEighthRenewsIt) {
  world->subscribe(a);
  world->subscribe(b);
  const QString first = code();
  // Phone a sends four of these and b three, so the count must run over both phones to reach eight
  // with the next one.
  for (int i = 0; i < 7; ++i) say(i % 2 ? b : a, msg({{"t", "pair"}, {"code", wrong(first)}}));
  EXPECT_EQ(reports.get(&Reports::codes).size(), 1u);
  say(a, msg({{"t", "pair"}, {"code", wrong(first)}}));
  const auto codes = reports.get(&Reports::codes);
  // ASSERT, because codes[1] is read below.
  ASSERT_EQ(codes.size(), 2u);
  for (const auto& answer : heard(a))
    EXPECT_EQ(answer, msg({{"t", "sent"}, {"id", "pair"}, {"ok", false}}));
  // One answer for each try: five to a, three to b.
  EXPECT_EQ(heard(a).size() + heard(b).size(), 8u);
  // The count starts again: seven more wrong codes keep the new one.
  for (int i = 0; i < 7; ++i) say(a, msg({{"t", "pair"}, {"code", wrong(codes[1])}}));
  EXPECT_EQ(reports.get(&Reports::codes).size(), 2u);
}

TEST_F(RadioTest, ResetsOfTheWrongCodeCount) {
  struct Case {
    const char* name;
    std::function<void()> reset;
    // A pairing keeps the code and so adds 0; the other two each report a new one.
    std::size_t codesAfter;  // reports by the reset itself
  };
  // The lambdas call code() when they run, not here, so each uses the code valid at that moment.
  const Case cases[] = {
      {"pairing", [&] { say(b, msg({{"t", "pair"}, {"code", code()}})); }, 0},
      {"renewCode", [&] { radio->renewCode(); settle(); }, 1},
      {"clearPairs", [&] { radio->clearPairs(); settle(); }, 1},
  };
  world->subscribe(a);
  world->subscribe(b);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 7; ++i) say(a, msg({{"t", "pair"}, {"code", wrong(code())}}));
    // Read only after the seven tries. From the second case on, the single wrong code left from
    // the case before makes them eight, and the renewal that follows must not be counted as the
    // reset's.
    const auto before = reports.get(&Reports::codes).size();
    c.reset();
    EXPECT_EQ(reports.get(&Reports::codes).size(), before + c.codesAfter);
    // In the first case this would be the eighth wrong code and renew the code, had the pairing
    // not cleared the seven before it.
    say(a, msg({{"t", "pair"}, {"code", wrong(code())}}));
    EXPECT_EQ(reports.get(&Reports::codes).size(), before + c.codesAfter);
  }
}

// What a board waits for: a stranger in range counts for nothing, a pairing
// and a paired phone's leaving do.
TEST_F(RadioTest, ThePairedPhonesAreCountedAsTheyPairAndLeave) {
  world->subscribe(a);
  world->subscribe(b);
  say(b, msg({{"t", "pair"}, {"code", wrong(code())}}));
  EXPECT_EQ(reports.get(&Reports::paired), (std::vector<int>{0, 0}));
  say(a, msg({{"t", "pair"}, {"code", code()}}));
  // Pairing again while already paired adds no report, so a single 1 follows the zeros.
  say(a, msg({{"t", "pair"}, {"code", code()}}));
  EXPECT_EQ(reports.get(&Reports::paired), (std::vector<int>{0, 0, 1}));
  world->disconnect(b);
  world->disconnect(a);
  // b, which never paired, leaves and the count is reported as 1 again; then a leaves and it drops
  // to 0. disconnect() is not followed by settle(), so the test has to wait.
  ASSERT_TRUE(spinUntil([&] { return reports.get(&Reports::paired).size() == 5u; }));
  EXPECT_EQ(reports.get(&Reports::paired), (std::vector<int>{0, 0, 1, 1, 0}));
}

TEST_F(RadioTest, CodesMatchWithBlanksAroundThem) {
  // All three forms are built from the code up front, which works because a pairing does not
  // change it.
  const QString forms[] = {" " + code(), code() + "\n", "\t" + code() + " \r\n"};
  for (const QString& form : forms) {
    const Central phone{QUuid::createUuid(), 182};
    world->subscribe(phone);
    say(phone, msg({{"t", "pair"}, {"code", form}}));
    ASSERT_EQ(kinds(phone), std::vector<QString>{"paired"}) << form.toStdString();
  }
  const Central phone{QUuid::createUuid(), 182};
  // A digit short, a digit too many, and a JSON number in place of text: three wrong codes, still
  // below the eight that would renew the code.
  say(phone, msg({{"t", "pair"}, {"code", code().mid(1)}}));
  say(phone, msg({{"t", "pair"}, {"code", code() + "0"}}));
  say(phone, msg({{"t", "pair"}, {"code", 123456}}));
  EXPECT_EQ(kinds(phone), (std::vector<QString>{"sent", "sent", "sent"}));
  EXPECT_EQ(reports.get(&Reports::codes).size(), 1u);  // a pairing keeps the code
}

TEST_F(RadioTest, PairingAnswersWithATokenThatWorksAfterARestart) {
  const QString token = pairPhone(a, QStringLiteral("phone-a"));
  const QJsonObject paired = heard(a).back();
  // Upper-case UUID form without braces. \z, unlike $, does not let a trailing newline through.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\z")).match(token).hasMatch());
  EXPECT_EQ(paired.value("name"), QStringLiteral("Desk"));
  EXPECT_EQ(paired.value("host"), QStringLiteral("HOST-1"));
  EXPECT_EQ(onLink([&] { return model.seen; }),
            (std::vector<std::pair<QString, QString>>{{"phone-a", "Anna"}}));

  // Same data home but a new radio, so the token can only be known from storage. The new world has
  // no subscriptions either, so the phone must subscribe again.
  make();
  world->subscribe(a);
  say(a, msg({{"t", "hello"}, {"token", token}, {"phone", " phone-a\n"}, {"name", "Anna"}}));
  EXPECT_EQ(heard(a).back(), msg({{"t", "ready"}, {"name", "Desk"}, {"host", "HOST-1"}}));
  // The model lives through the restart, so this one entry covers both runs: the hello caused it,
  // the pairing did not. The blanks around the phone id are gone.
  EXPECT_EQ(onLink([&] { return model.forgotten; }), std::vector<QString>{"phone-a"});
  // Now paired: other kinds are served.
  say(a, msg({{"t", "send"}, {"id", "7"}, {"text", "hi"}}));
  // Typing runs on the main thread, which the settle() in say() does not wait for.
  ASSERT_TRUE(spinUntil([&] { return kinds(a).back() == QStringLiteral("sent"); }));
  EXPECT_EQ(desk.typed, std::vector<QString>{"hi"});
}

TEST_F(RadioTest, HelloWithoutAStoredTokenNeedsPairing) {
  // Missing, empty, of the wrong type, and unknown. The last one also names a phone, so the empty
  // `seen` below shows that an unknown token records nobody.
  const QJsonObject hellos[] = {
      msg({{"t", "hello"}}),
      msg({{"t", "hello"}, {"token", ""}}),
      msg({{"t", "hello"}, {"token", 42}}),
      msg({{"t", "hello"}, {"token", "not-issued"}, {"phone", "p"}}),
  };
  world->subscribe(a);
  for (const QJsonObject& hello : hellos) say(a, hello);
  EXPECT_EQ(kinds(a), std::vector<QString>(4, "needPair"));
  EXPECT_TRUE(onLink([&] { return model.seen; }).empty());  // nothing recorded
}

TEST_F(RadioTest, ForgettingAllPhonesKeepsConnectedOnesUntilTheyLeave) {
  const QString token = pairPhone(a);
  radio->clearPairs();
  settle();
  // The store is written as an empty list, not removed.
  EXPECT_EQ(*Files::read(home.tokens()), QByteArray("[]"));
  EXPECT_EQ(reports.get(&Reports::codes).size(), 2u);
  say(a, msg({{"t", "send"}, {"id", "1"}, {"text", "still"}}));
  ASSERT_TRUE(spinUntil([&] { return kinds(a).back() == QStringLiteral("sent"); }));
  // The connection made before is still served, but a token is looked up in the store, which is
  // now empty.
  say(a, msg({{"t", "hello"}, {"token", token}}));
  EXPECT_EQ(kinds(a).back(), QStringLiteral("needPair"));
}

TEST_F(RadioTest, PhoneTitlesAreReported) {
  // Set on the link's queue, where the title hook reads it.
  onLink([&] { model.title = QStringLiteral("Anna's phone"); });
  pairPhone(a);
  EXPECT_EQ(reports.get(&Reports::titles), std::vector<QString>{"Anna's phone"});
}

}  // namespace

namespace {

// The answer to a refused code. Pair messages carry no id of their own, so "pair" stands in its
// place.
const QJsonObject kRefused{{"t", "sent"}, {"id", "pair"}, {"ok", false}};

class RadioPauseTest : public RadioTest {
protected:
  // Eight wrong codes in a row: a new code, then a pause.
  void round(const Central& phone) {
    // The code is asked for anew each time, so the guess stays wrong even after a renewal. Within
    // a pause these eight count for nothing.
    for (int i = 0; i < 8; ++i) say(phone, msg({{"t", "pair"}, {"code", wrong(code())}}));
  }
  // Whether the right code pairs a fresh phone now.
  bool pairs() {
    // Not a mere query: if the code is accepted, the pairing also ends the pause and sets the
    // doubling back. The phone is new each time, so its only answer is the one to this try.
    const Central phone{QUuid::createUuid(), 182};
    say(phone, msg({{"t", "pair"}, {"code", code()}}));
    const auto got = kinds(phone);
    EXPECT_EQ(got.size(), 1u);
    return !got.empty() && got.back() == QStringLiteral("paired");
  }
  void wait(std::int64_t ms) { clockMs += ms; }
};

TEST_F(RadioPauseTest, AfterARoundOfWrongCodesEvenTheRightOneIsRefusedUntilThePauseEnds) {
  round(a);
  const auto codes = reports.get(&Reports::codes).size();
  ASSERT_EQ(codes, 2u);
  // Refused as a wrong code, without a strike: neither the code nor the count moves.
  for (int i = 0; i < 20; ++i) say(a, msg({{"t", "pair"}, {"code", code()}}));
  EXPECT_EQ(heard(a).back(), kRefused);
  // Eight from the round and twenty from the loop: refused tries are still answered.
  EXPECT_EQ(heard(a).size(), 28u);
  EXPECT_EQ(reports.get(&Reports::codes).size(), codes);
  // The clock stood still during the round, so the first pause of 10 s ends at exactly 10000 ms:
  // refused at 9999, accepted one later.
  wait(9999);
  EXPECT_FALSE(pairs());
  wait(1);
  EXPECT_TRUE(pairs());
}

TEST_F(RadioPauseTest, EachFurtherRoundDoublesThePauseUpToFiveMinutes) {
  // Doubling from 160 would give 320, which is cut to 300; the second 300 shows that it stays
  // there.
  const std::int64_t pauses[] = {10, 20, 40, 80, 160, 300, 300};
  for (const std::int64_t seconds : pauses) {
    SCOPED_TRACE(seconds);
    // A round after the last pause counts: the eighth code renews the code.
    auto codes = reports.get(&Reports::codes).size();
    round(a);
    // Raised here by the renewal, so the same number is expected again after the round inside the
    // pause.
    EXPECT_EQ(reports.get(&Reports::codes).size(), ++codes);
    // A round inside the pause counts for nothing.
    wait(seconds * 1000 - 1);
    round(a);
    say(b, msg({{"t", "pair"}, {"code", code()}}));
    EXPECT_EQ(reports.get(&Reports::codes).size(), codes);
    EXPECT_EQ(kinds(b).back(), QStringLiteral("sent"));
    // The last millisecond: the next round starts just as the pause ends and counts in full. No
    // pairing succeeds in between, so the doubling goes on.
    wait(1);
  }
  EXPECT_TRUE(pairs());
}

TEST_F(RadioPauseTest, PairingRenewingAndForgettingEndThePauseAndTheDoubling) {
  struct Case {
    const char* name;
    std::function<void()> reset;
  };
  // A pairing is refused during a pause, so the first case waits 10000 s, far beyond the longest.
  // The other two work in the middle of one.
  const Case cases[] = {
      {"pairing", [&] { wait(10 * 1000 * 1000); EXPECT_TRUE(pairs()); }},
      {"renewCode", [&] { radio->renewCode(); settle(); }},
      {"clearPairs", [&] { radio->clearPairs(); settle(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    round(a);
    wait(10 * 1000);
    round(a);  // a pause of 20 s now
    c.reset();
    // Counted again at once, and the round's pause is back to 10 s.
    const auto codes = reports.get(&Reports::codes).size();
    // Had the doubling survived the reset, this third round would bring 40 s and the pairs() below
    // would fail after 10.
    round(a);
    EXPECT_EQ(reports.get(&Reports::codes).size(), codes + 1);
    wait(10 * 1000);
    // This pairing also clears the state for the next case.
    EXPECT_TRUE(pairs());
  }
}

TEST_F(RadioPauseTest, AKnownTokenIsNeverKeptWaiting) {
  const QString token = pairPhone(b);
  // The pause set off by a holds for codes from all phones; a hello goes by its token and is not
  // held back.
  round(a);
  say(b, msg({{"t", "hello"}, {"token", token}}));
  EXPECT_EQ(heard(b).back(), msg({{"t", "ready"}, {"name", "Desk"}, {"host", "HOST-1"}}));
  say(b, msg({{"t", "send"}, {"id", "1"}, {"text", "x"}}));
  ASSERT_TRUE(spinUntil([&] { return kinds(b).back() == QStringLiteral("sent"); }));
}

}  // namespace
