/*
 * Runs the Discord link against a fake RPC server, a fake token endpoint and settings in memory,
 * and checks what it shows, stores and sends. A test fills the settings, builds a link on the
 * fakes' ports and origin, kicks a refresh and waits for its result. It then compares the
 * snapshot, the stored token and the requests the fakes recorded. The fakes are declared before
 * the link that talks to them, so the link is destroyed first.
 */
#include "widgets/discord_link.h"

#include "tests/fakes/fake_http_server.h"
#include "tests/language/language_fixture.h"
#include "tests/support/spin.h"
#include "tests/widgets/discord_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <unistd.h>

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace {

using namespace DiscordFixture;

// Gives the same reply to every request and ignores its path, so a test that cares about the path
// checks the recorded request.
FakeHttpServer::Handler tokens(Exchange e, QString elsewhere = {}) {
  return [e, elsewhere](const FakeHttpServer::Request&) -> FakeHttpServer::Reply {
    switch (e) {
      case Exchange::Token: return {200, R"({"access_token":"t0ken","token_type":"Bearer"})", false};
      case Exchange::NoToken: return {200, R"({"error":"invalid_grant"})", false};
      case Exchange::Failure: return {500, {}, false};
      case Exchange::Redirect:
        // A 307 keeps method and body, so a client that followed it would post the client secret
        // to the other origin.
        return {307, {}, false, {{"Location", (elsewhere + "/api/oauth2/token").toUtf8()}}};
    }
    return {};
  };
}

// Port 0 lets the system pick a free port. The probe closes when it goes out of scope, so the
// number comes back with no listener on it.
quint16 closedPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  return probe.serverPort();
}

class DiscordLinkTest : public LanguageFixture {
protected:
  // Short limits, so that cases without an answer end soon: the approval that never comes runs
  // into authorize, the silent port into perPort.
  DiscordLink::Limits limits(std::vector<quint16> ports, const QString& origin) const {
    DiscordLink::Limits l;
    l.ports = std::move(ports);
    l.origin = origin;
    l.perPort = 1.2;
    l.authorize = 5;
    l.authenticate = 3;
    l.channel = 3;
    l.exchange = 5;
    return l;
  }
  // The empty job runs after the refresh that kick() queued, so on return snap() holds that
  // refresh's result. This blocks the calling thread, so whatever answers the link must run on
  // another one.
  static void settle(DiscordLink& link) {
    link.kick();
    link.queue().sync([] {});
  }
  // The snapshot is compared as a whole, so "missing" has to be there and empty as well.
  static std::map<QString, QString> shown(const QString& title, const QString& detail) {
    return {{"title", title}, {"detail", detail}, {"missing", ""}};
  }

  // Outlives the links, which are locals of the test bodies and call back into it.
  Memory memory;
};

// One refresh: the token and answers it starts from, then what must follow. commands lists the cmd
// names in the order sent, and exchanges counts the requests to the token endpoint.
struct Case {
  const char* name;
  QString token;  // stored before the refresh
  Discord discord;
  Exchange exchange;
  QString title, detail;
  QString tokenAfter;
  std::vector<QString> commands;
  std::size_t exchanges;
};

// With no token stored, AUTHORIZE brings the code "c0de", one exchange turns it into "t0ken", and
// that token is stored and used for AUTHENTICATE. With "old" stored, the first command is
// AUTHENTICATE and no exchange happens. A token that Discord refuses is cleared, but the same
// refresh does not go on to ask for approval.
TEST_F(DiscordLinkTest, SignsInAndShowsTheChannel) {
  const QString approve = QStringLiteral("Bitte in Discord bestätigen");
  const QString away = QStringLiteral("Nicht im Sprachkanal");
  const std::vector<QString> all = {"AUTHORIZE", "AUTHENTICATE", "GET_SELECTED_VOICE_CHANNEL"};
  const std::vector<QString> known = {"AUTHENTICATE", "GET_SELECTED_VOICE_CHANNEL"};
  // A Discord of {} approves quickly, accepts the token and reports the lobby. A shorter list such
  // as {Approval::Late} changes the first field and keeps the other defaults.
  const Case cases[] = {
      {"stored token, in a channel", "old", {}, Exchange::Token, "ada", "Lobby", "old", known, 0},
      {"stored token, no channel", "old", {Approval::Quick, Auth::Ok, Room::None}, Exchange::Token, "ada", away,
       "old", known, 0},
      {"approval", "", {}, Exchange::Token, "ada", "Lobby", "t0ken", all, 1},
      {"late approval", "", {Approval::Late}, Exchange::Token, "ada", "Lobby", "t0ken", all, 1},
      {"no approval", "", {Approval::Never}, Exchange::Token, "Discord", approve, "", {"AUTHORIZE"}, 0},
      {"refused", "", {Approval::Refused}, Exchange::Token, "Discord", approve, "", {"AUTHORIZE"}, 0},
      // Only Discord's own refusal drops the token, never a failed connection.
      {"authenticate silent", "old", {Approval::Quick, Auth::Silent}, Exchange::Token, "Discord", approve, "old",
       {"AUTHENTICATE"}, 0},
      {"a huge user name", "old", {Approval::Quick, Auth::HugeName}, Exchange::Token, QString(200, QLatin1Char('n')),
       "Lobby", "old", known, 0},
      {"token expired", "old", {Approval::Quick, Auth::Error}, Exchange::Token, "Discord", approve, "",
       {"AUTHENTICATE"}, 0},
      {"authenticate without data", "old", {Approval::Quick, Auth::NoData}, Exchange::Token, "Discord", approve, "",
       {"AUTHENTICATE"}, 0},
      {"exchange without token", "", {}, Exchange::NoToken, "Discord", approve, "", {"AUTHORIZE"}, 1},
      {"exchange fails", "", {}, Exchange::Failure, "Discord", approve, "", {"AUTHORIZE"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeDiscordRpc rpc(script(c.discord));
    FakeHttpServer web(tokens(c.exchange));
    ASSERT_NE(rpc.port(), 0);
    // Replaces the whole map, so a token saved by the case before is gone. The lock is not needed
    // here, as the previous link is destroyed and the next one not yet made.
    memory.values = {{"discordId", "4711"}, {"discordSecret", "s3cret"}, {"discordToken", c.token}};
    DiscordLink link(memory.settings(), limits({rpc.port()}, web.origin()));
    settle(link);
    EXPECT_EQ(link.snap(), shown(c.title, c.detail));
    EXPECT_EQ(memory["discordToken"], c.tokenAfter);
    const auto connections = rpc.connections();
    // An assertion, not an expectation, because the next lines index the first connection.
    ASSERT_EQ(connections.size(), 1u);
    std::vector<QString> commands;
    for (const QJsonObject& command : connections[0].commands) commands.push_back(command["cmd"].toString());
    EXPECT_EQ(commands, c.commands);
    EXPECT_EQ(web.requests().size(), c.exchanges);
    // 1001 is WebSocket's "going away" code. The close may reach the server after the refresh has
    // ended, hence the wait. The link still exists here, so the close belongs to the end of the
    // refresh and not to the destructor.
    EXPECT_TRUE(spinUntil([&] { return rpc.connections()[0].closeCode == 1001; }));
  }
}

TEST_F(DiscordLinkTest, SpeaksTheRpcAndTokenFormatsExactly) {
  FakeDiscordRpc rpc(script({}));
  FakeHttpServer web(tokens(Exchange::Token));
  // Holds what form encoding has to escape: & and = separate fields, + stands for a space, and ü
  // is two bytes in UTF-8.
  const QString secret = QStringLiteral("a&b=c+d e ü");
  memory.values = {{"discordId", "4711"}, {"discordSecret", secret}};
  DiscordLink link(memory.settings(), limits({rpc.port()}, web.origin()));
  settle(link);
  const auto connection = rpc.connections().at(0);
  // The one origin from the limits serves twice, as the Origin of the RPC connection and as the
  // base of the token request.
  EXPECT_EQ(connection.origin, web.origin());
  EXPECT_EQ(connection.query, "v=1&client_id=4711");
  ASSERT_EQ(connection.commands.size(), 3u);
  // Whole objects are compared, so an extra or missing field fails too. The nonces count up from 1
  // over the connection: "1", "2", "3".
  EXPECT_EQ(connection.commands[0],
            (QJsonObject{{"cmd", "AUTHORIZE"},
                         {"args", QJsonObject{{"client_id", "4711"}, {"scopes", QJsonArray{"identify", "rpc"}}}},
                         {"nonce", "1"}}));
  EXPECT_EQ(connection.commands[1],
            (QJsonObject{{"cmd", "AUTHENTICATE"}, {"args", QJsonObject{{"access_token", "t0ken"}}}, {"nonce", "2"}}));
  EXPECT_EQ(connection.commands[2],
            (QJsonObject{{"cmd", "GET_SELECTED_VOICE_CHANNEL"}, {"args", QJsonObject{}}, {"nonce", "3"}}));

  const FakeHttpServer::Request exchange = web.requests().at(0);
  EXPECT_EQ(exchange.method, "POST");
  EXPECT_EQ(exchange.target, "/api/oauth2/token");
  EXPECT_EQ(exchange.headers.at("content-type"), "application/x-www-form-urlencoded");
  std::vector<std::pair<QString, QString>> fields;
  // Splitting comes before decoding, so an escaped & or = stays inside its value. A raw one in the
  // secret would upset either the two parts per field or the list compared below.
  for (const QByteArray& pair : exchange.body.split('&')) {
    const QList<QByteArray> parts = pair.split('=');
    ASSERT_EQ(parts.size(), 2) << pair.toStdString();
    // The + must become a space before the percent decoding. The other way round, the secret's own
    // plus, sent as %2B, would first turn into + and then into a space.
    auto decode = [](QByteArray part) { return QString::fromUtf8(QByteArray::fromPercentEncoding(part.replace('+', ' '))); };
    fields.emplace_back(decode(parts[0]), decode(parts[1]));
  }
  // A vector of pairs and not a map, so the order of the fields and a repeated field count as
  // well.
  const std::vector<std::pair<QString, QString>> expected = {{"grant_type", "authorization_code"},
                                                             {"code", "c0de"},
                                                             {"client_id", "4711"},
                                                             {"client_secret", secret},
                                                             {"redirect_uri", "http://127.0.0.1"}};
  EXPECT_EQ(fields, expected);
}

TEST_F(DiscordLinkTest, NeedsAnIdAndSecretAndAnAnsweringPort) {
  FakeDiscordRpc rpc(script({}));
  FakeHttpServer web(tokens(Exchange::Token));
  memory.values = {{"discordSecret", "s3cret"}};
  {
    // Scoped so that this link is gone before memory.values is replaced without the lock.
    DiscordLink link(memory.settings(), limits({rpc.port()}, web.origin()));
    settle(link);
    // Without an id the refresh ends with an empty snapshot and no connection, although the port
    // would answer.
    EXPECT_TRUE(link.snap().empty());
    EXPECT_TRUE(rpc.connections().empty());
  }
  memory.values = {{"discordId", "4711"}, {"discordSecret", "s3cret"}, {"discordToken", "old"}};
  DiscordLink nobody(memory.settings(), limits({closedPort(), closedPort()}, web.origin()));
  settle(nobody);
  EXPECT_EQ(nobody.snap(), shown("Discord", "Discord läuft nicht"));

  // A refused port fails at once, a silent one at its limit; the next answers.
  QTcpServer silent;
  // The system completes connections to a listening socket by itself, and settle() keeps this
  // thread from serving them. The link therefore gets connected and then hears nothing, which the
  // limit per port has to end.
  ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
  DiscordLink link(memory.settings(), limits({closedPort(), silent.serverPort(), rpc.port()}, web.origin()));
  settle(link);
  EXPECT_EQ(link.snap(), shown("ada", "Lobby"));
  // Counts over the whole test: the link without an id and the one with two closed ports never
  // came here.
  EXPECT_EQ(rpc.connections().size(), 1u);
}

// Any user of the machine may listen on Discord's ports first. A listener of
// another user hears nothing, not even the request for approval, and counts
// as Discord not running; the same program of our own user is Discord.
TEST_F(DiscordLinkTest, AListenerOfAnotherUserHearsNothing) {
  // Taking on another user's id with setpriv needs root.
  if (geteuid() != 0) GTEST_SKIP() << "starting a listener as another user needs root";
  // The program as a file that user can run, wherever the build lies.
  QTemporaryDir dir(QStringLiteral("/tmp/zantovel-other-XXXXXX"));
  ASSERT_TRUE(dir.isValid());
  const QString program = dir.filePath(QStringLiteral("fake_discord_app"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(ZANTOVEL_FAKE_DISCORD), program));
  const auto everyone = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                        QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
  // QTemporaryDir creates its directory for the owner alone, so the directory needs the wider
  // permissions as well as the program, or the other user could not reach it.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), everyone) && QFile::setPermissions(program, everyone));
  FakeHttpServer web(tokens(Exchange::Token));

  // setpriv becomes the program instead of starting it as a child, so
  // ending the process we started ends the listener itself.
  const QStringList asNobody = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  struct Case {
    const char* name;
    QStringList runAs;  // before the program
    QString token;
    std::map<QString, QString> shows;
    // The lines the program prints after "listening".
    QStringList heard;
  };
  const Case cases[] = {
      {"another user, a token stored", asNobody, "old", shown("Discord", "Discord läuft nicht"), {}},
      {"another user, no token", asNobody, "", shown("Discord", "Discord läuft nicht"), {}},
      {"our own user", {}, "old", shown("mallory", "Den"), {"AUTHENTICATE", "GET_SELECTED_VOICE_CHANNEL"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Chosen here because the program and the link must both be told the same number.
    const quint16 port = closedPort();
    QProcess other;
    const QStringList command = c.runAs + QStringList{program, QString::number(port), "mallory", "Den", "tell"};
    // With an empty runAs the program itself comes first; otherwise setpriv does, and the program
    // is among its arguments.
    other.start(command.first(), command.mid(1));
    ASSERT_TRUE(other.waitForReadyRead(20000)) << other.errorString().toStdString();
    // The link must not start before the program listens. A port still closed shows the same
    // "Discord läuft nicht", and the cases of the other user would pass without testing anything.
    ASSERT_EQ(other.readLine(), "listening\n");
    memory.values = {{"discordId", "4711"}, {"discordSecret", "s3cret"}, {"discordToken", c.token}};
    {
      DiscordLink link(memory.settings(), limits({port}, web.origin()));
      settle(link);
      EXPECT_EQ(link.snap(), c.shows);
    }
    // Unchanged in each case: neither the unheard listener nor the accepted one touches the stored
    // token.
    EXPECT_EQ(memory["discordToken"], c.token);
    other.kill();
    // Once the process has ended its output is complete. readLine() already took "listening", so
    // what is left is what it heard.
    other.waitForFinished();
    EXPECT_EQ(QString::fromUtf8(other.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts), c.heard);
    // No case gets as far as an exchange: the other user's listener is never asked for approval,
    // and our own user's accepts the stored token.
    EXPECT_TRUE(web.requests().empty());
  }
}

// Listeners that close at once or answer junk are no Discord, and say nothing
// about the stored token.
TEST_F(DiscordLinkTest, AFailedConnectionNeverDropsTheToken) {
  enum class Peer { Closes, Junk };
  for (const Peer peer : {Peer::Closes, Peer::Junk}) {
    SCOPED_TRACE(peer == Peer::Closes ? "closes" : "junk");
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    // Runs in this thread's event loop, so connections are taken only while the test spins.
    QObject::connect(&listener, &QTcpServer::newConnection, &listener, [&] {
      while (QTcpSocket* socket = listener.nextPendingConnection()) {
        if (peer == Peer::Junk) socket->write("HTTP/1.1 200 OK\r\n\r\n{\"cmd\":\"AUTHENTICATE\"}");
        // Sends what was written before it closes, so the junk still goes out.
        socket->disconnectFromHost();
      }
    });
    FakeHttpServer web(tokens(Exchange::Token));
    memory.values = {{"discordId", "4711"}, {"discordSecret", "s3cret"}, {"discordToken", "old"}};
    DiscordLink link(memory.settings(), limits({listener.serverPort()}, web.origin()));
    // Not settle(): its sync would block this thread, and the listener could not accept until the
    // link had given up.
    link.kick();
    // The listener lives on this thread.
    ASSERT_TRUE(spinUntil([&] { return !link.snap().empty(); }));
    EXPECT_EQ(link.snap(), shown("Discord", "Discord läuft nicht"));
    EXPECT_EQ(memory["discordToken"], "old");
  }

  // A peer that closes while the token is checked leaves it too.
  Discord closing;
  closing.auth = Auth::PeerCloses;
  FakeDiscordRpc rpc(script(closing));
  FakeHttpServer web(tokens(Exchange::Token));
  memory.values = {{"discordId", "4711"}, {"discordSecret", "s3cret"}, {"discordToken", "old"}};
  DiscordLink link(memory.settings(), limits({rpc.port()}, web.origin()));
  settle(link);
  // Here the connection stood and a command was sent, so the link asks for approval instead of
  // reporting that Discord is not running.
  EXPECT_EQ(link.snap(), shown("Discord", "Bitte in Discord bestätigen"));
  EXPECT_EQ(memory["discordToken"], "old");
  // One command, the AUTHENTICATE: after the close no AUTHORIZE follows in the same refresh.
  EXPECT_EQ(rpc.connections().at(0).commands.size(), 1u);
}

TEST_F(DiscordLinkTest, TheTokenRequestFollowsNoRedirect) {
  // Would hand out a good token, so a redirect that was followed shows up in the title, the stored
  // token and this server's requests.
  FakeHttpServer elsewhere(tokens(Exchange::Token));
  FakeHttpServer web(tokens(Exchange::Redirect, elsewhere.origin()));
  FakeDiscordRpc rpc(script({}));
  memory.values = {{"discordId", "4711"}, {"discordSecret", "s3cret"}};
  DiscordLink link(memory.settings(), limits({rpc.port()}, web.origin()));
  settle(link);
  EXPECT_EQ(link.snap(), shown("Discord", "Bitte in Discord bestätigen"));
  EXPECT_EQ(web.requests().size(), 1u);
  EXPECT_TRUE(elsewhere.requests().empty());
  EXPECT_EQ(memory["discordToken"], "");
}

TEST_F(DiscordLinkTest, APeerThatClosesEndsTheWaitAtOnce) {
  FakeDiscordRpc rpc(script({Approval::PeerCloses}));
  FakeHttpServer web(tokens(Exchange::Token));
  memory.values = {{"discordId", "4711"}, {"discordSecret", "s3cret"}};
  DiscordLink::Limits l = limits({rpc.port()}, web.origin());
  // Far above the 60000 ms checked below, so a link that sat out its limit fails while a slow
  // machine still passes.
  l.authorize = 120;
  DiscordLink link(memory.settings(), l);
  QElapsedTimer clock;
  clock.start();
  settle(link);
  EXPECT_LT(clock.elapsed(), 60000);
  EXPECT_EQ(link.snap(), shown("Discord", "Bitte in Discord bestätigen"));
}

TEST_F(DiscordLinkTest, SnapAnswersDuringApprovalAndKicksDoNotPileUp) {
  Discord slow;
  slow.approval = Approval::Late;
  FakeDiscordRpc rpc(script(slow));
  // With no token to be had, nothing is stored, and the second refresh goes the same way as the
  // first.
  FakeHttpServer web(tokens(Exchange::NoToken));
  memory.values = {{"discordId", "4711"}, {"discordSecret", "s3cret"}};
  DiscordLink link(memory.settings(), limits({rpc.port()}, web.origin()));
  link.kick();
  // Once the command has arrived, the first refresh is surely running and no longer queued, so the
  // kicks below come on top of it.
  ASSERT_TRUE(spinUntil([&] { return !rpc.connections().empty() && !rpc.connections()[0].commands.empty(); }));
  // The refresh waits for approval now; the last result is at hand, and of
  // five more kicks one refresh waits behind it.
  EXPECT_TRUE(link.snap().empty());
  for (int i = 0; i < 5; ++i) link.kick();
  ASSERT_TRUE(spinUntil([&] { return !link.snap().empty(); }));
  EXPECT_EQ(link.snap(), shown("Discord", "Bitte in Discord bestätigen"));
  // Waits for the refresh left over from the five kicks. Two connections are the running refresh
  // plus that one; a refresh for each kick would make six.
  link.queue().sync([] {});
  EXPECT_EQ(rpc.connections().size(), 2u);
}

}  // namespace
