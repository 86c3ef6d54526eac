#pragma once

#include "tests/fakes/fake_http_server.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <QUrlQuery>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

// The four calls of the Steam Web API that the board uses, on a local server,
// answered from a table the test fills. A path in `broken` answers a 500 error
// page; every call of an unknown key answers 403.
class FakeSteamApi final {
public:
  struct Player {
    QString name;
    int state = 0;
    QString game;
  };

  FakeSteamApi();

  QString origin() const { return server_.origin(); }
  // Each request's path and its decoded query, in arrival order.
  std::vector<std::pair<QString, QUrlQuery>> calls() const;

  void setKey(const QString& key);
  void setVanity(const QString& name, const QString& id);
  void setFriends(const QStringList& ids);
  void setPlayer(const QString& id, Player player);
  // Raw "players" members (odd shapes, missing fields).
  void setRawPlayers(QJsonArray players);
  void setGames(QJsonArray games);
  void breakPath(const QString& path, bool broken = true);

private:
  struct Table {
    std::mutex lock;
    QString key;
    std::map<QString, QString> vanity;
    QStringList friends;
    std::map<QString, Player> players;
    std::optional<QJsonArray> rawPlayers;
    QJsonArray games;
    std::set<QString> broken;
  };
  static FakeHttpServer::Reply answer(Table& table, const FakeHttpServer::Request& request);

  std::shared_ptr<Table> table_ = std::make_shared<Table>();
  FakeHttpServer server_;
};
