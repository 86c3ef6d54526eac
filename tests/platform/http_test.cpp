/*
 * Runs the HTTP client against a fake server to fix what counts as an answer. A 404 or a redirect
 * still comes back with its status, while an oversized body, a passed time limit, a refused
 * connection or a URL of another scheme gives no result at all. The server's record of requests
 * then shows what was really sent.
 */
#include "platform/web/http.h"

#include "tests/fakes/fake_http_server.h"

#include <gtest/gtest.h>

#include <QTcpServer>

namespace {

// Picks the canned reply by path. The last field is true only for /hang, the path whose request
// must run into its time limit. An unlisted path gets 500, so a mistyped one cannot pass for a
// success.
FakeHttpServer::Reply byPath(const FakeHttpServer::Request& request) {
  if (request.target == QLatin1String("/ok")) return {200, "hello", false};
  if (request.target == QLatin1String("/missing")) return {404, "not here", false};
  if (request.target == QLatin1String("/big")) return {200, QByteArray(1000, 'x'), false};
  if (request.target == QLatin1String("/hang")) return {200, {}, true};
  return {500, {}, false};
}

QUrl at(const FakeHttpServer& server, const char* path) { return QUrl(server.origin() + QLatin1String(path)); }

TEST(Http, GivesStatusAndBodyAndNamesItself) {
  FakeHttpServer server(byPath);
  ASSERT_FALSE(server.origin().isEmpty());
  const auto ok = Http::get(at(server, "/ok"), 10, 1 << 20);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  EXPECT_EQ(ok->body, "hello");
  const auto missing = Http::get(at(server, "/missing"), 10, 1 << 20);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  EXPECT_EQ(missing->body, "not here");
  ASSERT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(server.requests()[0].userAgent, "Zantovel");
}

TEST(Http, StopsABodyLargerThanTheCap) {
  FakeHttpServer server(byPath);
  // The cap is inclusive: a body of 1000 bytes fails at 999 and arrives whole at 1000.
  EXPECT_FALSE(Http::get(at(server, "/big"), 10, 999));
  const auto exact = Http::get(at(server, "/big"), 10, 1000);
  ASSERT_TRUE(exact);
  EXPECT_EQ(exact->body.size(), 1000);
}

TEST(Http, GivesUpAtItsTimeLimit) {
  FakeHttpServer server(byPath);
  EXPECT_FALSE(Http::get(at(server, "/hang"), 0.3, 1 << 20));
}

TEST(Http, FailsWithoutAServerAndSpeaksOnlyHttp) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  // Listening on port 0 makes the system pick a free port; once closed, that port has no listener,
  // so the request below is refused.
  closed.close();
  EXPECT_FALSE(Http::get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), 5, 1 << 20));
  EXPECT_FALSE(Http::get(QUrl(QStringLiteral("file:///etc/hostname")), 5, 1 << 20));
  EXPECT_FALSE(Http::get(QUrl(), 5, 1 << 20));
}

TEST(Http, PostsItsBodyAndFollowsNoRedirect) {
  FakeHttpServer elsewhere(byPath);
  const QByteArray away = (elsewhere.origin() + QStringLiteral("/ok")).toUtf8();
  FakeHttpServer server([&](const FakeHttpServer::Request& request) -> FakeHttpServer::Reply {
    // A 307 asks the client to repeat the same method and body at the new address, so following it
    // would hand the posted bytes to the second server.
    if (request.target == QLatin1String("/moved")) return {307, "gone", false, {{"Location", away}}};
    return {200, "got " + request.body, false};
  });
  const QByteArray body = "a=1&b=%C3%BC";
  const auto ok = Http::post(at(server, "/take"), "application/x-www-form-urlencoded", body, 10, 1 << 20);
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->body, "got " + body);
  ASSERT_EQ(server.requests().size(), 1u);
  const FakeHttpServer::Request seen = server.requests()[0];
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.headers.at("content-type"), "application/x-www-form-urlencoded");
  EXPECT_EQ(seen.userAgent, "Zantovel");

  const auto moved = Http::post(at(server, "/moved"), "text/plain", "secret", 10, 1 << 20);
  ASSERT_TRUE(moved);
  EXPECT_EQ(moved->status, 307);
  EXPECT_TRUE(elsewhere.requests().empty());
  // The reply "got x" has 5 bytes, over the cap of 3: posting limits the answer just as getting
  // does.
  EXPECT_FALSE(Http::post(at(server, "/take"), "text/plain", "x", 10, 3));
}

}  // namespace
