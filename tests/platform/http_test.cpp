#include "platform/http.h"

#include "tests/fakes/fake_http_server.h"

#include <gtest/gtest.h>

#include <QTcpServer>

namespace {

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
  closed.close();
  EXPECT_FALSE(Http::get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(port)), 5, 1 << 20));
  EXPECT_FALSE(Http::get(QUrl(QStringLiteral("file:///etc/hostname")), 5, 1 << 20));
  EXPECT_FALSE(Http::get(QUrl(), 5, 1 << 20));
}

}  // namespace
