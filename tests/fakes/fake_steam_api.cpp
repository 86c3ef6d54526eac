/*
 * Answers HTTP requests with JSON looked up in a table that the test's setters fill. The server's
 * handler shares ownership of that table, and setters and handler take the same lock, so a test
 * may change an answer while requests are being served. A request uses nothing up: an entry stays
 * until a setter replaces or removes it. calls() parses the server's own record instead and needs
 * no table lock.
 */
#include "tests/fakes/fake_steam_api.h"

#include <QJsonDocument>
#include <QUrl>

namespace {

FakeHttpServer::Reply json(const QJsonObject& o) { return {200, QJsonDocument(o).toJson(), false}; }

QJsonObject response(const QString& key, const QJsonValue& value) {
  return {{QStringLiteral("response"), QJsonObject{{key, value}}}};
}

}  // namespace

// The handler copies the shared pointer, so table_ has to be built first; it is, as the class
// declares it before server_.
FakeSteamApi::FakeSteamApi()
    : server_([table = table_](const FakeHttpServer::Request& request) { return answer(*table, request); }) {}

FakeHttpServer::Reply FakeSteamApi::answer(Table& table, const FakeHttpServer::Request& request) {
  // The dummy scheme and host turn the request target into a full URL that QUrl can split.
  const QUrl url(QStringLiteral("http://x") + request.target);
  // Split while still percent-encoded, so that a %26 inside a value does not end it; value()
  // decodes afterwards.
  const QUrlQuery query(url.query(QUrl::FullyEncoded));
  const QString path = url.path();
  auto value = [&query](const char* key) { return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };
  const std::lock_guard guard(table.lock);
  // Broken paths come before the key check and give 500 whatever key is sent. A wrong key on an
  // unknown path gives 403, not 404.
  if (table.broken.count(path)) return {500, "<html>Internal Server Error</html>", false};
  if (value("key") != table.key) return {403, "<html><body>Forbidden</body></html>", false};
  if (path == QLatin1String("/ISteamUser/ResolveVanityURL/v0001/")) {
    const auto it = table.vanity.find(value("vanityurl"));
    // An unknown name is still a 200 reply, with success 42 and no steamid.
    if (it == table.vanity.end()) return json(response("success", 42));
    return json(QJsonObject{{"response", QJsonObject{{"steamid", it->second}, {"success", 1}}}});
  }
  if (path == QLatin1String("/ISteamUser/GetFriendList/v0001/")) {
    QJsonArray friends;
    for (const QString& id : table.friends) friends.append(QJsonObject{{"steamid", id}, {"relationship", "friend"}});
    return json(QJsonObject{{"friendslist", QJsonObject{{"friends", friends}}}});
  }
  if (path == QLatin1String("/ISteamUser/GetPlayerSummaries/v0002/")) {
    // Once set, the raw list is returned whatever ids are asked for, and players from setPlayer()
    // no longer show.
    if (table.rawPlayers) return json(response("players", *table.rawPlayers));
    QJsonArray players;
    for (const QString& id : value("steamids").split(QLatin1Char(','))) {
      const auto it = table.players.find(id);
      // Unknown ids are left out without failing the call: asking for "7,8" with only 8 in the
      // table returns one player.
      if (it == table.players.end()) continue;
      QJsonObject p{{"steamid", id}, {"personaname", it->second.name}, {"personastate", it->second.state}};
      if (!it->second.game.isEmpty()) p.insert("gameextrainfo", it->second.game);
      players.append(p);
    }
    return json(response("players", players));
  }
  if (path == QLatin1String("/IPlayerService/GetOwnedGames/v0001/"))
    return json(QJsonObject{{"response", QJsonObject{{"game_count", table.games.size()}, {"games", table.games}}}});
  return {404, "<html>Not found</html>", false};
}

std::vector<std::pair<QString, QUrlQuery>> FakeSteamApi::calls() const {
  std::vector<std::pair<QString, QUrlQuery>> out;
  for (const auto& request : server_.requests()) {
    const QUrl url(QStringLiteral("http://x") + request.target);
    out.emplace_back(url.path(), QUrlQuery(url.query(QUrl::FullyEncoded)));
  }
  return out;
}

void FakeSteamApi::setKey(const QString& key) {
  const std::lock_guard guard(table_->lock);
  table_->key = key;
}
void FakeSteamApi::setVanity(const QString& name, const QString& id) {
  const std::lock_guard guard(table_->lock);
  table_->vanity[name] = id;
}
void FakeSteamApi::setFriends(const QStringList& ids) {
  const std::lock_guard guard(table_->lock);
  table_->friends = ids;
}
void FakeSteamApi::setPlayer(const QString& id, Player player) {
  const std::lock_guard guard(table_->lock);
  table_->players[id] = std::move(player);
}
void FakeSteamApi::setRawPlayers(QJsonArray players) {
  const std::lock_guard guard(table_->lock);
  table_->rawPlayers = std::move(players);
}
void FakeSteamApi::setGames(QJsonArray games) {
  const std::lock_guard guard(table_->lock);
  table_->games = std::move(games);
}
// The path must equal the request's exactly, trailing slash included.
void FakeSteamApi::breakPath(const QString& path, bool broken) {
  const std::lock_guard guard(table_->lock);
  if (broken)
    table_->broken.insert(path);
  else
    table_->broken.erase(path);
}
