/*
 * Tests NowPlaying in three layers: the plain functions that name apps and render covers, readings
 * through a fake playerctl, and readings from fake MPRIS players on a private bus. The fixtures
 * choose the route through NowPlaying::Testing: a tool path makes playerctl answer, std::nullopt
 * leaves the players to be asked directly. That choice is shared by the process, so both fixtures
 * reset it before a test. command() may return before a player has heard of it, so the tests poll
 * the fakes' recorded calls with spinUntil.
 */
#include "machine/now_playing.h"
#include "machine/now_playing_testing.h"

#include "platform/media/players.h"
#include "tests/fakes/fake_http_server.h"
#include "tests/fakes/fake_mpris_player.h"
#include "tests/fakes/fake_playerctl.h"
#include "tests/fakes/test_bus.h"
#include "tests/support/spin.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <thread>

namespace {

QByteArray png(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

QImage solid(int w, int h, QColor color) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(color);
  return image;
}

// A small red PNG in `dir`, as a player's local artwork; empty when it cannot be written.
QString writeCover(const QTemporaryDir& dir) {
  const QString file = dir.filePath(QStringLiteral("cover.png"));
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly) || out.write(png(solid(50, 50, Qt::red))) < 0) return {};
  return file;
}

// Colours survive JPEG only roughly.
bool near(QRgb pixel, QColor want) {
  // The bound is exclusive and per channel: for pure red, 216 to 255 passes in red and 0 to 39 in
  // green and blue.
  return std::abs(qRed(pixel) - want.red()) < 40 && std::abs(qGreen(pixel) - want.green()) < 40 &&
         std::abs(qBlue(pixel) - want.blue()) < 40;
}

QImage decoded(const std::optional<QByteArray>& jpeg) {
  // A JPEG starts with the bytes FF D8, so a picture in another format is refused here. Failure
  // gives a null image of size 0 × 0, which makes the callers' size checks fail too.
  if (!jpeg || !jpeg->startsWith("\xff\xd8")) return {};
  return QImage::fromData(*jpeg, "JPEG");
}

TEST(NowPlayingApps, NamesPlayersAsThePhoneShowsThem) {
  struct Case {
    const char* player;
    const char* identity;
    const char* app;
  };
  // The identity decides where there is one: `chromium` with `Brave` stays Brave. Without it the
  // player's name is used, and with neither the answer is "Mac". `VLC media player` comes through
  // whole, while `Mozilla Firefox` is shortened.
  const Case cases[] = {
      {"spotify", "Spotify", "Spotify"},
      {"firefox", "Mozilla Firefox", "Firefox"},
      {"chromium", "Google Chrome", "Chrome"},
      {"chromium", "Chromium", "Chrome"},
      {"chromium", "", "Chrome"},
      {"chromium", "Brave", "Brave"},
      {"youtube-music", "", "YouTube"},
      {"electron", "YouTube Music", "YouTube"},
      {"vlc", "VLC media player", "VLC media player"},
      {"mpv", "", "mpv"},
      {"", "", "Mac"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(NowPlaying::appName(QString::fromLatin1(c.player), QString::fromLatin1(c.identity)),
              QString::fromLatin1(c.app))
        << c.player << " / " << c.identity;
}

TEST(NowPlayingPicture, FillsTheSquareCentredAndCutsTheOverflow) {
  // A square is scaled up to fill it.
  const QImage square = decoded(NowPlaying::jpeg(solid(100, 100, Qt::red)));
  ASSERT_EQ(square.size(), QSize(240, 240));
  for (QPoint p : {QPoint(0, 0), QPoint(239, 239), QPoint(120, 120)}) EXPECT_TRUE(near(square.pixel(p), Qt::red));

  // 400 × 200 becomes 480 × 240: 120 points are cut at each side, which here
  // are the green and blue bands.
  QImage wide = solid(400, 200, Qt::red);
  QPainter painter(&wide);
  // The scale is 240 / 200 = 1.2, so a 95-wide band ends at 114, six points short of the cut at
  // 120. That margin keeps blur from scaling and JPEG at the band's edge out of the checked
  // pixels.
  painter.fillRect(0, 0, 95, 200, Qt::green);
  painter.fillRect(305, 0, 95, 200, Qt::blue);
  painter.end();
  const QImage cut = decoded(NowPlaying::jpeg(wide));
  ASSERT_EQ(cut.size(), QSize(240, 240));
  for (QPoint p : {QPoint(2, 120), QPoint(237, 120), QPoint(120, 2)}) EXPECT_TRUE(near(cut.pixel(p), Qt::red));

  EXPECT_FALSE(NowPlaying::jpeg(QImage()));
}

TEST(NowPlayingPicture, ReadsAnyImageAndRefusesOtherBytes) {
  EXPECT_EQ(decoded(NowPlaying::picture(png(solid(30, 60, Qt::blue)))).size(), QSize(240, 240));
  EXPECT_FALSE(NowPlaying::picture(QByteArray("not a picture")));
  EXPECT_FALSE(NowPlaying::picture(QByteArray()));
}

TEST(NowPlayingPicture, AnotherThreadWaitsForTheMainThreadOnlyBriefly) {
  const QByteArray bytes = png(solid(10, 10, Qt::red));
  std::optional<QByteArray> served;
  std::thread worker([&] { served = NowPlaying::picture(bytes); });
  // spinUntil keeps the main thread free to do the rendering the worker is waiting for; joining
  // straight away would starve it, as the second half shows.
  ASSERT_TRUE(spinUntil([&] { return served.has_value(); }, 30));
  worker.join();
  EXPECT_EQ(decoded(served).size(), QSize(240, 240));

  // Joining blocks the main thread, so the rendering cannot come in time.
  std::optional<QByteArray> starved = QByteArray("unset");
  // `starved` begins with a value, so finding it empty proves that picture() gave up and returned
  // nothing, not merely that it was never assigned.
  std::thread late([&] { starved = NowPlaying::picture(bytes); });
  late.join();
  EXPECT_FALSE(starved);
}

// Readings through a fake playerctl that prints the line a test sets and records its calls. `tool`
// is built before SetUp runs, so its path exists by then.
class NowPlayingTool : public testing::Test {
protected:
  void SetUp() override {
    NowPlaying::Testing::reset();
    NowPlaying::Testing::setTool(tool.path());
  }
  FakePlayerctl tool;
};

TEST_F(NowPlayingTool, ReadsTheTrackAndJoinsArtistAndAlbum) {
  // Position and length come in microseconds and leave as seconds: 30'500'000 becomes 30.5. The
  // empty last field is the artwork address, hence no art below.
  tool.print({QStringLiteral("Playing"), QStringLiteral("spotify"), 30'500'000, 200'000'000, QStringLiteral("Song"),
              QStringLiteral("Band"), QStringLiteral("Album"), {}});
  auto snap = NowPlaying::reading();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->title, QStringLiteral("Song"));
  EXPECT_EQ(snap->artist, QStringLiteral("Band \u00b7 Album"));
  EXPECT_EQ(snap->app, QStringLiteral("Spotify"));
  EXPECT_TRUE(snap->playing);
  EXPECT_DOUBLE_EQ(snap->position, 30.5);
  EXPECT_DOUBLE_EQ(snap->duration, 200);
  EXPECT_FALSE(snap->art);
  ASSERT_FALSE(tool.calls().isEmpty());
  EXPECT_TRUE(tool.calls().first().startsWith(QStringLiteral("metadata --format ")));

  tool.print({QStringLiteral("Paused"), QStringLiteral("vlc"), 0, 0, QStringLiteral("Song"), {}, QStringLiteral("Album"), {}});
  snap = NowPlaying::reading();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->artist, QStringLiteral("Album"));
  EXPECT_FALSE(snap->playing);
  EXPECT_EQ(snap->app, QStringLiteral("vlc"));
}

TEST_F(NowPlayingTool, KeepsThePositionWithinALongEnoughTrack) {
  struct Case {
    qlonglong position, length;
    double want;
  };
  // The length caps the position only when it is long enough: 250 s in a 200 s track becomes 200,
  // but a length of 0.5 s or 0 leaves 250 as it is.
  for (const Case& c : {Case{250'000'000, 200'000'000, 200}, Case{250'000'000, 500'000, 250}, Case{250'000'000, 0, 250}}) {
    tool.print({QStringLiteral("Playing"), QStringLiteral("mpv"), c.position, c.length, QStringLiteral("Song"), {}, {}, {}});
    const auto snap = NowPlaying::reading();
    ASSERT_TRUE(snap);
    EXPECT_DOUBLE_EQ(snap->position, c.want) << c.length;
  }
}

TEST_F(NowPlayingTool, NothingWithoutATitleOrFromBrokenOutput) {
  tool.print({QStringLiteral("Playing"), QStringLiteral("mpv"), 0, 0, {}, QStringLiteral("Band"), {}, {}});
  EXPECT_FALSE(NowPlaying::reading());
  tool.printRaw("No players found\n");
  EXPECT_FALSE(NowPlaying::reading());
  tool.printRaw("");
  EXPECT_FALSE(NowPlaying::reading());
}

TEST_F(NowPlayingTool, ItsAnswerIsFinalEvenWhenItHangs) {
  tool.hang();
  EXPECT_FALSE(NowPlaying::reading());
}

TEST_F(NowPlayingTool, RendersALocalArtworkFileAndLeavesARemoteOneToTheLookup) {
  QTemporaryDir dir;
  const QString file = writeCover(dir);
  ASSERT_FALSE(file.isEmpty());

  FakePlayerctl::Line line{QStringLiteral("Playing"), QStringLiteral("mpv"), 0, 0, QStringLiteral("Song"), {}, {},
                           QUrl::fromLocalFile(file).toString()};
  tool.print(line);
  auto snap = NowPlaying::reading();
  ASSERT_TRUE(snap);
  EXPECT_EQ(decoded(snap->art).size(), QSize(240, 240));
  // A file rendered here leaves no address behind, while a remote address is handed on in `artUrl`
  // with no picture, for a later lookup.
  EXPECT_TRUE(snap->artUrl.isEmpty());

  // A pipe named as artwork is never read (it would block the reading).
  const QString fifo = dir.filePath(QStringLiteral("fifo"));
  // Opening a pipe for reading waits until someone opens it for writing, and nobody does here. The
  // track must still be reported, only without its picture.
  ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  line.artUrl = QUrl::fromLocalFile(fifo).toString();
  tool.print(line);
  snap = NowPlaying::reading();
  ASSERT_TRUE(snap);
  EXPECT_FALSE(snap->art);

  line.artUrl = QStringLiteral("https://images.example/cover.jpg");
  tool.print(line);
  snap = NowPlaying::reading();
  ASSERT_TRUE(snap);
  EXPECT_FALSE(snap->art);
  EXPECT_EQ(snap->artUrl, line.artUrl);
}

TEST_F(NowPlayingTool, CommandsGoToTheToolWithoutWaiting) {
  // Only the exact lower-case `next` and `prev` get words of their own; the other inputs tried,
  // the empty string and `Next` among them, fall back to play-pause.
  const struct {
    const char* cmd;
    const char* word;
  } cases[] = {{"next", "next"}, {"prev", "previous"}, {"toggle", "play-pause"}, {"play", "play-pause"},
               {"", "play-pause"}, {"Next", "play-pause"}};
  QStringList want;
  for (const auto& c : cases) {
    NowPlaying::command(QString::fromLatin1(c.cmd));
    // The size of `want` is the number of calls to wait for. Without the wait, a command could
    // arrive while another still ran and be replaced by a newer one.
    want << QString::fromLatin1(c.word);
    // Run on the commands' own queue: the call ends before the tool does, so
    // wait for it here.
    ASSERT_TRUE(spinUntil([&] { return tool.calls().size() == want.size(); }, 30)) << c.cmd;
  }
  EXPECT_EQ(tool.calls(), want);
}

// One command runs at a time, within its time limit; of the presses that
// come meanwhile only the newest waits, so a fast phone never piles up
// processes.
TEST_F(NowPlayingTool, OneCommandRunsAtATimeAndOnlyTheNewestWaits) {
  NowPlaying::Testing::setCommandSeconds(0.5);
  tool.hang();  // every call would run for 30 s
  NowPlaying::command(QStringLiteral("next"));
  ASSERT_TRUE(spinUntil([&] { return tool.calls().size() == 1; }, 30));
  // The wait above makes sure `next` is already running, so these four find the tool busy. Each
  // replaces the one before it, and only the last `prev` survives, as `previous` in the second
  // call.
  for (const char* cmd : {"prev", "toggle", "next", "prev"}) NowPlaying::command(QString::fromLatin1(cmd));
  // The first is ended at its limit; then the one waiting runs.
  ASSERT_TRUE(spinUntil([&] { return tool.calls().size() == 2; }, 20));
  NowPlaying::command(QStringLiteral("toggle"));
  ASSERT_TRUE(spinUntil([&] { return tool.calls().size() == 3; }, 20));
  EXPECT_EQ(tool.calls(), (QStringList{"next", "previous", "play-pause"}));
  NowPlaying::Testing::setCommandSeconds(0);
}

// The players on a bus of this test's own.
class NowPlayingBus : public testing::Test {
protected:
  // With no tool set, NowPlaying has to ask the players itself, on the bus given to
  // Players::useBus. An empty address ends the test before its body runs.
  void SetUp() override {
    ASSERT_FALSE(bus.address().isEmpty());
    Players::useBus(bus.address());
    NowPlaying::Testing::reset();
    NowPlaying::Testing::setTool(std::nullopt);
  }
  // Runs before `bus` is destroyed, so Players lets go of the address while the bus still exists.
  void TearDown() override { Players::useBus({}); }

  // The player stays on the bus only while the returned pointer lives, so tests keep it in a
  // variable even when they never use it.
  std::unique_ptr<FakeMprisPlayer> player(const QString& name, const FakeMprisPlayer::State& state) {
    auto p = std::make_unique<FakeMprisPlayer>(bus.address(), name, state);
    EXPECT_TRUE(p->ready());
    return p;
  }

  static FakeMprisPlayer::State track(const char* status, const char* title) {
    FakeMprisPlayer::State s;
    s.status = QString::fromLatin1(status);
    s.title = QString::fromLatin1(title);
    s.artists = {QStringLiteral("Band"), QStringLiteral("Guest")};
    s.album = QStringLiteral("Album");
    s.identity = QStringLiteral("Some Player");
    s.lengthMicros = 180'000'000;
    s.positionMicros = 12'500'000;
    return s;
  }

  TestBus bus;
};

TEST_F(NowPlayingBus, PrefersAPlayingPlayer) {
  const auto paused = player(QStringLiteral("aplayer"), track("Paused", "Quiet"));
  auto playing = track("Playing", "Loud");
  playing.identity = QStringLiteral("Spotify");
  // The playing one is neither first to join nor first by name, so only its status can have picked
  // it.
  const auto spotify = player(QStringLiteral("spotify"), playing);
  const auto empty = player(QStringLiteral("blank.instance42"), FakeMprisPlayer::State{});

  const auto snap = NowPlaying::reading();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->title, QStringLiteral("Loud"));
  EXPECT_EQ(snap->artist, QStringLiteral("Band, Guest"));  // no album on this path
  EXPECT_EQ(snap->app, QStringLiteral("Spotify"));
  EXPECT_TRUE(snap->playing);
  EXPECT_DOUBLE_EQ(snap->position, 12.5);
  EXPECT_DOUBLE_EQ(snap->duration, 180);
}

TEST_F(NowPlayingBus, TakesThePausedOneWhenNothingPlays) {
  const auto empty = player(QStringLiteral("aaa"), FakeMprisPlayer::State{});
  auto state = track("Paused", "Quiet");
  // With no identity the app has to come from the bus name: `chromium.instance77` gives Chrome, so
  // the instance suffix must not get in the way.
  state.identity.clear();
  const auto paused = player(QStringLiteral("chromium.instance77"), state);
  const auto snap = NowPlaying::reading();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->title, QStringLiteral("Quiet"));
  EXPECT_EQ(snap->app, QStringLiteral("Chrome"));
  EXPECT_FALSE(snap->playing);
}

TEST_F(NowPlayingBus, NothingWithoutAPlayerWithATrack) {
  EXPECT_FALSE(NowPlaying::reading());
  const auto empty = player(QStringLiteral("blank"), FakeMprisPlayer::State{});
  EXPECT_FALSE(NowPlaying::reading());
}

TEST_F(NowPlayingBus, APlayerThatDoesNotAnswerIsPassedOver) {
  const auto hung = player(QStringLiteral("aplayer"), track("Playing", "Hung"));
  // It claims to be playing and would win if it answered; frozen, it must not keep the paused
  // player from being taken.
  hung->freeze();
  const auto fine = player(QStringLiteral("bplayer"), track("Paused", "Fine"));
  const auto snap = NowPlaying::reading();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->title, QStringLiteral("Fine"));
}

TEST_F(NowPlayingBus, CommandsGoToThePlayingPlayer) {
  const auto paused = player(QStringLiteral("aplayer"), track("Paused", "Quiet"));
  const auto playing = player(QStringLiteral("bplayer"), track("Playing", "Loud"));
  NowPlaying::command(QStringLiteral("next"));
  NowPlaying::command(QStringLiteral("toggle"));
  NowPlaying::command(QStringLiteral("prev"));
  const QStringList want = {QStringLiteral("Next"), QStringLiteral("PlayPause"), QStringLiteral("Previous")};
  EXPECT_TRUE(spinUntil([&] { return playing->calls() == want; }, 30)) << playing->calls().join(QLatin1Char(' ')).toStdString();
  EXPECT_TRUE(paused->calls().isEmpty());
}

TEST_F(NowPlayingBus, WithTheToolInstalledItsAnswerIsFinal) {
  FakePlayerctl tool;
  NowPlaying::Testing::setTool(tool.path());
  const auto playing = player(QStringLiteral("spotify"), track("Playing", "Loud"));
  EXPECT_FALSE(NowPlaying::reading());
  EXPECT_FALSE(NowPlaying::message());
}

TEST_F(NowPlayingBus, ThePlayersAddArtworkTheToolDidNotGiveForTheSameTrack) {
  QTemporaryDir dir;
  const QString file = writeCover(dir);
  ASSERT_FALSE(file.isEmpty());
  auto state = track("Playing", "Song");
  state.artUrl = QUrl::fromLocalFile(file).toString();
  const auto mpris = player(QStringLiteral("spotify"), state);

  // The other track's cover lookup asks a local server that knows nothing.
  FakeHttpServer services([](const FakeHttpServer::Request&) { return FakeHttpServer::Reply{404, {}, false}; });
  NowPlaying::Testing::setServices(services.origin(), services.origin(), services.origin());
  FakePlayerctl tool;
  NowPlaying::Testing::setTool(tool.path());
  tool.print({QStringLiteral("Playing"), QStringLiteral("spotify"), 0, 0, QStringLiteral("Other"), {}, {}, {}});
  auto message = NowPlaying::message();
  ASSERT_TRUE(message);
  EXPECT_FALSE(message->contains(QStringLiteral("art")));

  // Now the titles agree, so the player's cover is used. The tool's line has no artist or album
  // while the player has both, and that does not spoil the match.
  tool.print({QStringLiteral("Playing"), QStringLiteral("spotify"), 0, 0, QStringLiteral("Song"), {}, {}, {}});
  message = NowPlaying::message();
  ASSERT_TRUE(message);
  EXPECT_TRUE(message->contains(QStringLiteral("art")));
  // A lookup still running would call on `services`, which is destroyed when the test ends, so the
  // test waits for it.
  EXPECT_TRUE(spinUntil([] { return !NowPlaying::Testing::coverPending(); }, 60));
}

// The tool inherits the session bus named in the environment; it is not
// started while that bus (and the system bus, absent here) names no player,
// follows players coming and going, and is started whenever it cannot be known.
TEST_F(NowPlayingBus, TheToolIsStartedOnlyWhileItsBusMayNameAPlayer) {
  // The environment belongs to the whole process, so the old address is put back at the end. With
  // only EXPECT checks in between, a failed one still reaches that line.
  const QByteArray saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
  FakePlayerctl tool;
  tool.print({QStringLiteral("Playing"), QStringLiteral("spotify"), 0, 0, QStringLiteral("Song"), {}, {}, {}});
  NowPlaying::Testing::setTool(tool.path(), true);
  // Takes one reading and tells from the count of recorded calls whether it started the tool. The
  // tool has a track to print each time, so a snapshot must exist exactly when it ran.
  const auto started = [&] {
    const qsizetype before = tool.calls().size();
    const auto snap = NowPlaying::reading();
    const bool ran = tool.calls().size() > before;
    EXPECT_EQ(snap.has_value(), ran);
    if (snap) {
      EXPECT_EQ(snap->title, QStringLiteral("Song"));
    }
    return ran;
  };

  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
  EXPECT_FALSE(started());
  {
    const auto mpris = player(QStringLiteral("spotify"), track("Paused", "Other"));
    EXPECT_TRUE(spinUntil(started, 30));
  }
  // The player left the bus with the block above, but word of it may come late, hence the wait;
  // the second check shows that the answer stays.
  EXPECT_TRUE(spinUntil([&] { return !started(); }, 30));
  EXPECT_FALSE(started());

  qunsetenv("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_TRUE(started());
  QString goneAddress;
  {
    // Destroyed at the end of the block, leaving an address where no bus answers, so the players
    // cannot be known and the tool must be started.
    const TestBus gone;
    goneAddress = gone.address();
  }
  qputenv("DBUS_SESSION_BUS_ADDRESS", goneAddress.toUtf8());
  EXPECT_TRUE(started());
  qputenv("DBUS_SESSION_BUS_ADDRESS", saved);
}

// The real playerctl, when installed, understands what the reader asks of it.
TEST_F(NowPlayingBus, TheRealToolReadsAndCommandsThePlayer) {
  const auto path = Players::findTool();
  if (!path) GTEST_SKIP() << "playerctl is not installed";
  // playerctl is a process of its own and finds its bus through this variable; Players::useBus
  // reaches only the code in this process.
  qputenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toUtf8());
  NowPlaying::Testing::setTool(*path);
  auto state = track("Playing", "Song");
  state.artists = {QStringLiteral("Band")};
  const auto spotify = player(QStringLiteral("spotify"), state);

  const auto snap = NowPlaying::reading();
  ASSERT_TRUE(snap);
  EXPECT_EQ(snap->title, QStringLiteral("Song"));
  EXPECT_EQ(snap->artist, QStringLiteral("Band \u00b7 Album"));
  EXPECT_EQ(snap->app, QStringLiteral("Spotify"));
  EXPECT_TRUE(snap->playing);
  // playerctl moves a playing track's position on by the time since it asked.
  EXPECT_GE(snap->position, 12.5);
  EXPECT_LE(snap->position, 180);
  EXPECT_DOUBLE_EQ(snap->duration, 180);

  NowPlaying::command(QStringLiteral("next"));
  EXPECT_TRUE(spinUntil([&] { return spotify->calls().contains(QStringLiteral("Next")); }, 30));
}

}  // namespace
