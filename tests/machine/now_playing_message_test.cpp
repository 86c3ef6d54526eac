/*
 * Checks the message about the playing track and the search for its cover picture. A fake
 * playerctl supplies the track, and a local HTTP server plays the two search services and the
 * picture host. A call of NowPlaying::message returns at once and may start a lookup in the
 * background, so a downloaded cover appears in a later message; tests wait for the lookup before
 * they go on. The clock is set by hand to check how often a cover is sent again. The last group
 * tests the search terms and the JSON reading directly.
 */
#include "machine/now_playing.h"
#include "machine/now_playing_testing.h"

#include "platform/media/players.h"
#include "tests/fakes/fake_http_server.h"
#include "tests/fakes/fake_playerctl.h"
#include "tests/support/spin.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>

namespace {

QByteArray png(QColor color) {
  QImage image(64, 64, QImage::Format_RGB32);
  image.fill(color);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

using Reply = FakeHttpServer::Reply;
// The third field is true for an answer that is held back, as the slow service test uses it.
const Reply kMissing{404, {}, false};

// What the two search services and the picture host answer, by request.
struct Web {
  Reply first = kMissing;   // "/search?term=…"
  Reply second = kMissing;  // "/search?q=…"
  std::map<QString, Reply> files;  // by path

  // The two services share one server and one path, so the name of the first query parameter tells
  // them apart. Other requests are matched by their full target, and an unknown one gets 404.
  Reply answer(const FakeHttpServer::Request& request) const {
    if (request.target.startsWith(QLatin1String("/search?term="))) return first;
    if (request.target.startsWith(QLatin1String("/search?q="))) return second;
    const auto file = files.find(request.target);
    return file == files.end() ? kMissing : file->second;
  }
};

// A test replaces the answers while the server may be reading them for a request, so both take the
// lock. It is held through a shared pointer that the server's callback owns as well.
struct SharedWeb {
  std::mutex lock;
  Web web;
};

// JSON as the services write it, slashes escaped.
Reply json(const char* key, const QString& value, int status = 200) {
  QString escaped = value;
  escaped.replace(QLatin1Char('/'), QLatin1String("\\/"));
  return {status, "{\"resultCount\":1,\"results\":[{\"" + QByteArray(key) + "\":\"" + escaped.toUtf8() + "\"}]}", false};
}

Reply picture(QColor color) { return {200, png(color), false}; }

// Covers are sent as base64 JPEG, scaled to 240 by 240. The pictures served are 64 by 64 PNG, so a
// picture passed on unchanged does not count. Data that cannot be read gives an empty image and
// fails too.
bool isCover(const QJsonValue& art) {
  const QImage image = QImage::fromData(QByteArray::fromBase64(art.toString().toLatin1()), "JPEG");
  return image.size() == QSize(240, 240);
}

bool hasArt(const std::optional<QJsonObject>& message) {
  return message && message->contains(QStringLiteral("art"));
}

class NowPlayingMessage : public testing::Test {
protected:
  void SetUp() override {
    Players::useBus(std::nullopt);  // no MPRIS player adds artwork
    NowPlaying::Testing::reset();
    NowPlaying::Testing::setTool(tool.path());
    NowPlaying::Testing::setClock([this] { return clock.load(); });
    ASSERT_FALSE(server.origin().isEmpty());
    NowPlaying::Testing::setServices(server.origin(), server.origin(), server.origin());
  }
  void TearDown() override {
    // A lookup still running could call the server or the clock of a fixture that is being
    // destroyed, so it has to end before the clock callback, which holds a pointer to this object,
    // is taken away.
    EXPECT_TRUE(spinUntil([] { return !NowPlaying::Testing::coverPending(); }, 60));
    NowPlaying::Testing::setClock({});
    Players::useBus(QString());
  }

  void serve(Web web) {
    std::lock_guard guard(shared->lock);
    shared->web = std::move(web);
  }
  // Service 1 knows the cover, as an address with the small size in it.
  Web firstServiceFinds() const {
    Web web;
    // The service names the 100x100 picture, but only the 600x600 address is served, so a cover is
    // found only if the size in the address is rewritten.
    web.first = json("artworkUrl100", at("/art/100x100bb.png"));
    web.files[QStringLiteral("/art/600x600bb.png")] = picture(Qt::red);
    return web;
  }
  QString at(const char* path) const { return server.origin() + QLatin1String(path); }
  QStringList requested() const {
    QStringList targets;
    for (const auto& r : server.requests()) targets << r.target;
    return targets;
  }
  void play(const QString& title, const QString& artist = QStringLiteral("Band"), const QString& artUrl = {}) {
    // Position and length are in microseconds: 30'250'000 becomes the 30.25 seconds of the
    // message.
    tool.print({QStringLiteral("Playing"), QStringLiteral("spotify"), 30'250'000, 200'000'000, title, artist, {}, artUrl});
  }
  // One tick, then the lookup it may have started runs to its end.
  std::optional<QJsonObject> tickAndLookUp() {
    // The message is taken before the lookup ends, so it does not hold a cover that has to be
    // downloaded first. Tests call message once more to see the result.
    auto m = NowPlaying::message();
    EXPECT_TRUE(spinUntil([] { return !NowPlaying::Testing::coverPending(); }, 60));
    return m;
  }

  FakePlayerctl tool;
  // Declared before the server, whose initializer copies this pointer.
  std::shared_ptr<SharedWeb> shared = std::make_shared<SharedWeb>();
  FakeHttpServer server{[web = shared](const FakeHttpServer::Request& r) {
    std::lock_guard guard(web->lock);
    return web->web.answer(r);
  }};
  std::atomic<double> clock{1000};
};

TEST_F(NowPlayingMessage, NothingWithoutATrack) {
  EXPECT_FALSE(NowPlaying::message());
  // A player is running but gives no title, which counts as no track.
  tool.print({QStringLiteral("Playing"), QStringLiteral("mpv"), 0, 0, {}, {}, {}, {}});
  EXPECT_FALSE(NowPlaying::message());
  EXPECT_TRUE(requested().isEmpty());
}

TEST_F(NowPlayingMessage, SendsTheCoverOnceFoundThenEveryTwentySeconds) {
  serve(firstServiceFinds());
  play(QStringLiteral("Song"));

  const auto first = tickAndLookUp();
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (QJsonObject{{"t", "media"}, {"title", "Song"}, {"artist", "Band"}, {"app", "Spotify"},
                                 {"playing", true}, {"pos", 30.25}, {"dur", 200.0}}));
  EXPECT_EQ(requested(), (QStringList{QStringLiteral("/search?term=Band%20Song&entity=song&limit=1"),
                                      QStringLiteral("/art/600x600bb.png")}));
  EXPECT_EQ(server.requests().front().userAgent, "Zantovel");

  // The cover goes out with the first message after the lookup and then rests. Exactly 20 seconds
  // later is still too soon; at 20.5 it is sent again, and that starts the wait anew.
  const auto found = NowPlaying::message();
  ASSERT_TRUE(hasArt(found));
  EXPECT_TRUE(isCover(found->value(QStringLiteral("art"))));
  EXPECT_FALSE(hasArt(NowPlaying::message()));
  clock = clock + 20;
  EXPECT_FALSE(hasArt(NowPlaying::message()));
  clock = clock + 0.5;
  EXPECT_TRUE(hasArt(NowPlaying::message()));
  EXPECT_FALSE(hasArt(NowPlaying::message()));
  EXPECT_EQ(requested().size(), 2);  // one lookup for the track
}

TEST_F(NowPlayingMessage, FallsBackToTheSecondServiceAndUsesOnlyGoodAnswers) {
  struct Case {
    const char* name;
    Web web;
    const char* picture;  // the download that gave the cover, or nullptr
  };
  const QString bad = QStringLiteral("https://elsewhere.invalid/cover.jpg");  // not the accepted prefix
  std::vector<Case> cases;
  {
    Web w;  // an error answer is not read, whatever its body says
    w.first = json("artworkUrl100", at("/art/100x100bb.png"), 500);
    // The first body names a picture that exists, so using it despite the status 500 would show as
    // a request for the red one instead of /art/xl.png.
    w.second = json("cover_xl", at("/art/xl.png"));
    w.files[QStringLiteral("/art/600x600bb.png")] = picture(Qt::red);
    w.files[QStringLiteral("/art/xl.png")] = picture(Qt::blue);
    cases.push_back({"first answers 500", w, "/art/xl.png"});
  }
  {
    Web w;
    w.first = json("artworkUrl100", bad);
    // Here cover_xl is refused for its address and cover_big is taken from the same answer. The
    // slashes are not escaped in this body, so both ways of writing them have to be read.
    w.second = {200, "{\"cover_xl\":\"" + bad.toUtf8() + "\",\"cover_big\":\"" + at("/art/big.png").toUtf8() + "\"}", false};
    w.files[QStringLiteral("/art/big.png")] = picture(Qt::green);
    cases.push_back({"addresses outside the prefix", w, "/art/big.png"});
  }
  {
    Web w;  // a picture that is none, then one that is only an error page
    w.first = json("artworkUrl100", at("/art/100x100bb.png"));
    w.second = json("cover_xl", at("/art/xl.png"));
    // One download has the status 200 but is no image, the other is an image with the status 404.
    // Both checks are needed to turn the two away.
    w.files[QStringLiteral("/art/600x600bb.png")] = {200, "<html>nope</html>", false};
    w.files[QStringLiteral("/art/xl.png")] = {404, png(Qt::blue), false};
    cases.push_back({"no usable picture", w, nullptr});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the remembered result and the last sending, so that each case starts its own lookup.
    NowPlaying::Testing::reset();
    serve(c.web);
    play(QString::fromLatin1(c.name));
    const std::size_t before = server.requests().size();
    EXPECT_FALSE(hasArt(tickAndLookUp()));
    const auto second = NowPlaying::message();
    EXPECT_EQ(hasArt(second), c.picture != nullptr);
    if (c.picture) {
      EXPECT_TRUE(isCover(second->value(QStringLiteral("art"))));
      EXPECT_EQ(requested().last(), QLatin1String(c.picture));
    }
    // Found or not, the result is remembered: later ticks search no more.
    const std::size_t after = server.requests().size();
    EXPECT_GT(after, before);
    // A lookup would be started by this call, so nothing pending right after it and an unchanged
    // request count show that even a failed search is not repeated.
    NowPlaying::message();
    EXPECT_FALSE(NowPlaying::Testing::coverPending());
    EXPECT_EQ(server.requests().size(), after);
  }
}

TEST_F(NowPlayingMessage, ATitleCannotChangeTheSearchQuery) {
  serve({});
  // Left unescaped, the & would begin a new parameter, the # would cut the query off and the +
  // could be read as a space. The check decodes the term and also counts the parameters: term,
  // entity and limit for one service, q and limit for the other.
  play(QStringLiteral("Rock&Roll=1 + #2 (Official Video)"), QStringLiteral("Band"));
  tickAndLookUp();
  ASSERT_EQ(server.requests().size(), 2u);  // both services asked
  for (const auto& r : server.requests()) {
    const QUrlQuery query(QUrl(r.target).query());
    const QString key = query.hasQueryItem(QStringLiteral("term")) ? QStringLiteral("term") : QStringLiteral("q");
    EXPECT_EQ(query.queryItemValue(key, QUrl::FullyDecoded), QStringLiteral("Band Rock&Roll=1 + #2"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("limit")), QStringLiteral("1"));
    EXPECT_EQ(query.queryItems().size(), key == QLatin1String("term") ? 3 : 2);
  }
}

TEST_F(NowPlayingMessage, ASlowServiceIsGivenUpAndTheNextOneAsked) {
  Web web;
  // The first service accepts the request and holds its answer back, so the lookup has to run into
  // its own time limit before it asks the second.
  web.first = {200, {}, true};
  web.second = json("cover_xl", at("/art/xl.png"));
  web.files[QStringLiteral("/art/xl.png")] = picture(Qt::blue);
  serve(web);
  play(QStringLiteral("Song"));
  EXPECT_FALSE(hasArt(tickAndLookUp()));
  EXPECT_TRUE(hasArt(NowPlaying::message()));
}

TEST_F(NowPlayingMessage, ANewTrackNeverShowsThePreviousCover) {
  serve(firstServiceFinds());
  play(QStringLiteral("First"));
  tickAndLookUp();
  EXPECT_TRUE(hasArt(NowPlaying::message()));

  serve({});  // nothing found for the next track
  play(QStringLiteral("Second"));
  EXPECT_FALSE(hasArt(tickAndLookUp()));
  EXPECT_FALSE(hasArt(NowPlaying::message()));
  // Goes past the 20 seconds after which a cover is sent again, where a picture left over from the
  // first track would come back.
  clock = clock + 30;
  EXPECT_FALSE(hasArt(NowPlaying::message()));
}

TEST_F(NowPlayingMessage, TheTracksOwnPictureComesFirst) {
  Web web;
  web.files[QStringLiteral("/own.png")] = picture(Qt::green);
  serve(web);
  // The picture is on the web, so it is downloaded in the background and shows up one message
  // later, but no search request is made.
  play(QStringLiteral("Song"), QStringLiteral("Band"), at("/own.png"));
  EXPECT_FALSE(hasArt(tickAndLookUp()));
  EXPECT_TRUE(hasArt(NowPlaying::message()));
  EXPECT_EQ(requested(), QStringList{QStringLiteral("/own.png")});
}

TEST_F(NowPlayingMessage, ALocalPictureIsSentOnceThenEveryTwentySeconds) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cover.png"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(png(Qt::red));
  file.close();
  // A file on disk is read during the call itself, so the first message already carries the cover,
  // unlike one that has to be downloaded.
  play(QStringLiteral("Song"), QStringLiteral("Band"), QUrl::fromLocalFile(path).toString());
  EXPECT_TRUE(hasArt(NowPlaying::message()));
  EXPECT_FALSE(hasArt(NowPlaying::message()));
  clock = clock + 21;
  EXPECT_TRUE(hasArt(NowPlaying::message()));
  EXPECT_TRUE(requested().isEmpty());  // no lookup for a track with its own picture
}

TEST_F(NowPlayingMessage, TooShortATitleStartsNoSearch) {
  play(QStringLiteral("X"), {});
  EXPECT_FALSE(hasArt(tickAndLookUp()));
  EXPECT_TRUE(requested().isEmpty());
}

TEST(NowPlayingSearch, TermsLeaveOutVideoWordsAndFindTheArtist) {
  struct Case {
    const char* title;
    const char* artist;
    const char* terms;
  };
  // The bracket with the video words is dropped along with all that follows it, in either case of
  // letters, and the artist is trimmed. "Band - Song" is split only when no artist is given;
  // otherwise it stays whole behind the artist.
  const Case cases[] = {
      {"Song (Official Video)", "Band", "Band Song"},
      {"Song (OFFICIAL video) extra", "Band", "Band Song"},
      {"Song [Official Video] - YouTube", " Band\n", "Band Song"},
      {"Band - Song", "", "Band Song"},
      {"Band - Song", "Other", "Other Band - Song"},
      {"Song", "", "Song"},
      {"  ", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NowPlaying::searchTerms(QString::fromUtf8(c.title), QString::fromUtf8(c.artist)), QString::fromUtf8(c.terms))
        << c.title;
  const QString longTitle(100, QLatin1Char('a'));
  // The terms end after 80 characters: "Band " takes 5, which leaves 75 of the title.
  EXPECT_EQ(NowPlaying::searchTerms(longTitle, QStringLiteral("Band")), QStringLiteral("Band ") + QString(75, QLatin1Char('a')));
  // A character made of two code units is never cut in half.
  const QString emoji = QString::fromUtf8("\xF0\x9F\x8E\xB5");
  const QString a = QStringLiteral("A ");
  // The limit counts whole characters, not code units. 2 + 76 + 2 is exactly 80, so both symbols
  // stay although the text is 82 units long. With one more letter the second symbol would be
  // number 81 and is dropped whole.
  EXPECT_EQ(NowPlaying::searchTerms(QString(76, QLatin1Char('b')) + emoji + emoji, QStringLiteral("A")),
            a + QString(76, QLatin1Char('b')) + emoji + emoji);
  EXPECT_EQ(NowPlaying::searchTerms(QString(77, QLatin1Char('b')) + emoji + emoji, QStringLiteral("A")),
            a + QString(77, QLatin1Char('b')) + emoji);
}

TEST(NowPlayingSearch, JsonStringsAreFoundByTheirCompactForm) {
  // The slashes are escaped as \/ in the text and must come back plain. The value is looked for
  // right after the key and colon, so a space there, a number or a missing closing quote gives an
  // empty string.
  const QString text = QStringLiteral(R"({"a":1,"artworkUrl100":"https:\/\/x\/100x100bb.jpg","b":"c"})");
  EXPECT_EQ(NowPlaying::jsonString(text, QStringLiteral("artworkUrl100")), QStringLiteral("https://x/100x100bb.jpg"));
  EXPECT_EQ(NowPlaying::jsonString(text, QStringLiteral("b")), QStringLiteral("c"));
  EXPECT_EQ(NowPlaying::jsonString(text, QStringLiteral("a")), QString());  // not a string
  EXPECT_EQ(NowPlaying::jsonString(QStringLiteral(R"({"k": "spaced"})"), QStringLiteral("k")), QString());
  EXPECT_EQ(NowPlaying::jsonString(QStringLiteral(R"({"k":"open)"), QStringLiteral("k")), QString());
}

TEST_F(NowPlayingMessage, TitlesArtistsAndPlayersAreCutShort) {
  // Each of the three texts is 5000 characters long. Title and artist are cut to 200, and the app
  // name made from the player's name may not be longer than that either.
  tool.print({QStringLiteral("Playing"), QString(5000, QLatin1Char('p')), 0, 0, QString(5000, QLatin1Char('t')),
              QString(5000, QLatin1Char('a')), {}, {}});
  const auto m = tickAndLookUp();
  ASSERT_TRUE(m);
  EXPECT_EQ(m->value("title"), QString(200, QLatin1Char('t')));
  EXPECT_EQ(m->value("artist").toString().size(), 200);
  EXPECT_LE(m->value("app").toString().size(), 200);
}

}  // namespace
