/*
 * Fetches a Steam account's friends and games and turns them into short text lines for three
 * widgets. load() works in stages, each needing the one before: settle the numeric id, read the
 * friend list, ask for the friends' states in batches, then read the owned games. A stage that
 * fails ends the load and leaves later results as they were, except that without an id the friend
 * and game lists are emptied. The activity lines come from comparing each friend with
 * friendsBefore_, the states of the previous load.
 */
#include "widgets/board_steam.h"

#include "language/outside_text.h"
#include "language/tongue.h"
#include "widgets/board_fetch.h"
#include "widgets/board_keys.h"
#include "widgets/widget_setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Ids per summary request: 200 friends take three requests, of 80, 80 and 40 ids.
constexpr qsizetype kBatch = 80;
constexpr qsizetype kFriendLines = 16;
// Offline friends are listed only while there are fewer lines than this; online ones are not held
// back by it.
constexpr qsizetype kOfflineFill = 8;
constexpr qsizetype kActivityLines = 12;
constexpr qsizetype kGameLines = 8;

QByteArray encoded(const QString& value) { return QUrl::toPercentEncoding(value); }

// A number of an answer as an integer, 0 when it is none or out of range.
qint64 whole(const QJsonValue& value) {
  if (!value.isDouble()) return 0;
  const double d = std::trunc(value.toDouble());
  // The bound lies just below 2^53, up to which a double holds every integer exactly, and far
  // inside qint64, so the cast is defined. NaN would pass the comparison and is caught by
  // isfinite. 3.9 gives 3, and the string "5" gives 0.
  if (!std::isfinite(d) || std::fabs(d) > 9.0e15) return 0;
  return static_cast<qint64>(d);
}

QString text(const QJsonObject& o, const char* key) {
  const QJsonValue v = o.value(QLatin1String(key));
  return v.isString() ? v.toString() : QString();
}

// True for an empty string as well, so the caller tests the length first.
bool asciiDigits(const QString& s) {
  return std::all_of(s.begin(), s.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The text after the first `marker` up to the next "/".
QString after(const QString& s, const QString& marker) {
  // Needs the marker to be present, which resolve() checks before calling: indexOf's -1 would
  // otherwise cut at a wrong place. With "/id/", "x/id/anna/games" gives "anna".
  const QString rest = s.mid(s.indexOf(marker) + marker.size());
  return rest.section(QLatin1Char('/'), 0, 0);
}

// All or nothing: a single entry that is no object discards the list. An empty array is a valid,
// empty result and not none.
std::optional<QJsonArray> objects(const QJsonValue& value) {
  if (!value.isArray()) return std::nullopt;
  const QJsonArray list = value.toArray();
  for (const QJsonValue& item : list)
    if (!item.isObject()) return std::nullopt;
  return list;
}

}  // namespace

BoardSteam::BoardSteam(std::function<WidgetSetup&()> setup, QString origin)
    : setup_(std::move(setup)), origin_(std::move(origin)) {}

std::span<const char* const> BoardSteam::kinds() const {
  static constexpr const char* kKinds[] = {"steam", "steam-activity", "steam-library"};
  return kKinds;
}

void BoardSteam::show(QJsonObject& board) const {
  using BoardKeys::lines, BoardKeys::signInText, BoardKeys::unlessEmpty;
  board.insert(QStringLiteral("friends"), lines(friends_));
  board.insert(QStringLiteral("friendsMissing"), unlessEmpty(friends_.isEmpty(), signInText()));
  board.insert(QStringLiteral("activity"), lines(activity_));
  board.insert(QStringLiteral("activityMissing"), unlessEmpty(activity_.isEmpty(), signInText()));
  board.insert(QStringLiteral("games"), lines(games_));
  board.insert(QStringLiteral("gamesMissing"), unlessEmpty(games_.isEmpty(), signInText()));
}

// Expects the path and query already percent-encoded, since strict parsing turns away malformed
// text. Every kind of failure comes back as none.
std::optional<QJsonObject> BoardSteam::call(const QByteArray& pathAndQuery) const {
  const QUrl url = QUrl::fromEncoded(origin_.toUtf8() + pathAndQuery, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  const std::optional<QByteArray> body = BoardFetch::get(url);
  if (!body) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(*body);
  if (!document.isObject()) return std::nullopt;
  return document.object();
}

void BoardSteam::load() {
  const QString key = setup_().readForBoard(QStringLiteral("steamKey")).trimmed();
  const QString raw = setup_().read(QStringLiteral("steamId")).trimmed();
  std::optional<QString> resolved;
  if (!key.isEmpty() && !raw.isEmpty()) resolved = resolve(raw, key);
  if (!resolved) {
    friends_.clear();
    games_.clear();
    return;
  }
  const QString id = *resolved;
  // Storing the numeric id spares later loads the name lookup, because resolve() returns a long
  // row of digits without a request.
  if (id != raw) setup_().write(QStringLiteral("steamId"), id);
  const QByteArray k = encoded(key);

  const std::optional<QJsonObject> list =
      call("/ISteamUser/GetFriendList/v0001/?key=" + k + "&steamid=" + encoded(id) + "&relationship=friend");
  if (!list) return;
  const std::optional<QJsonArray> friendObjects =
      objects(list->value(QStringLiteral("friendslist")).toObject().value(QStringLiteral("friends")));
  if (!list->value(QStringLiteral("friendslist")).isObject() || !friendObjects) return;
  QStringList ids;
  for (const QJsonValue& f : *friendObjects) {
    const QJsonValue sid = f.toObject().value(QStringLiteral("steamid"));
    if (sid.isString()) ids << sid.toString();
  }

  // Built afresh on each load, so a friend who is no longer in the answers drops out of the
  // comparison.
  std::map<QString, std::pair<qint64, QString>> summaries;
  QStringList lines;
  for (qsizetype start = 0; start < ids.size(); start += kBatch) {
    QByteArrayList batch;
    for (const QString& sid : ids.mid(start, kBatch)) batch << encoded(sid);
    const std::optional<QJsonObject> answer =
        call("/ISteamUser/GetPlayerSummaries/v0002/?key=" + k + "&steamids=" + batch.join(','));
    // A failed batch costs only its own friends. They are absent from summaries too, so the next
    // load treats them as seen for the first time and reports no change.
    if (!answer || !answer->value(QStringLiteral("response")).isObject()) continue;
    const std::optional<QJsonArray> players =
        objects(answer->value(QStringLiteral("response")).toObject().value(QStringLiteral("players")));
    if (!players) continue;
    for (const QJsonValue& p : *players) {
      const QJsonObject player = p.toObject();
      const QString name = OutsideText::cap(text(player, "personaname"));
      const qint64 state = whole(player.value(QStringLiteral("personastate")));
      const QString game = OutsideText::cap(text(player, "gameextrainfo"));
      const QJsonValue sidValue = player.value(QStringLiteral("steamid"));
      const QString sid = sidValue.isString() ? sidValue.toString() : name;
      const QString word = Tongue::t(state != 0 ? QStringLiteral("ist online") : QStringLiteral("ist offline"));
      // With five friends online first, three offline ones still fit; later offline ones are left
      // out, while later online ones are still added. The name of a running game takes the place
      // of the state word.
      if (state != 0 || lines.size() < kOfflineFill) lines << name + QStringLiteral(" · ") + (game.isEmpty() ? word : game);
      const auto before = friendsBefore_.find(sid);
      // A friend without an earlier state makes no news; otherwise the first load would report
      // everyone at once.
      if (before != friendsBefore_.end()) {
        const auto& [oldState, oldGame] = before->second;
        // Only the step between zero and non-zero counts, so a change from state 1 to 3 adds
        // nothing. A friend who comes online already in a game adds two lines, with the game on
        // top because it is prepended last.
        if (oldState == 0 && state != 0) activity_.prepend(name + QLatin1Char(' ') + Tongue::t(QStringLiteral("ist online")));
        if (game != oldGame && !game.isEmpty())
          activity_.prepend(Tongue::t(QStringLiteral("spielt %@"), name + QStringLiteral(" · ") + game));
        if (state == 0 && oldState != 0)
          activity_.prepend(name + QLatin1Char(' ') + Tongue::t(QStringLiteral("ist offline")));
      }
      summaries[sid] = {state, game};
    }
  }
  // Replaced only after all batches, since the loop above compares against the old states.
  friendsBefore_ = std::move(summaries);
  // New lines go in at the front, so the cut drops the oldest.
  if (activity_.size() > kActivityLines) activity_ = activity_.mid(0, kActivityLines);
  friends_ = lines.mid(0, kFriendLines);

  const std::optional<QJsonObject> owned = call("/IPlayerService/GetOwnedGames/v0001/?key=" + k + "&steamid=" +
                                                     encoded(id) + "&include_appinfo=1&include_played_free_games=1");
  if (!owned || !owned->value(QStringLiteral("response")).isObject()) return;
  const std::optional<QJsonArray> gameObjects =
      objects(owned->value(QStringLiteral("response")).toObject().value(QStringLiteral("games")));
  if (!gameObjects) return;
  std::vector<std::pair<qint64, QString>> played;
  for (const QJsonValue& g : *gameObjects) {
    const QJsonObject game = g.toObject();
    const QJsonValue name = game.value(QStringLiteral("name"));
    played.emplace_back(whole(game.value(QStringLiteral("playtime_forever"))),
                        name.isString() ? OutsideText::cap(name.toString()) : QStringLiteral("Spiel"));
  }
  // Stable, so games with equal playtime keep the order of the answer.
  std::stable_sort(played.begin(), played.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  // Cleared only once a usable answer is there; the returns above keep the previous list.
  games_.clear();
  for (const auto& [minutes, name] : played) {
    if (games_.size() == kGameLines) break;
    // Playtime comes in minutes and the division drops the rest: 150 minutes show as 2 hours, 59
    // as 0.
    games_ << name + QStringLiteral(" · ") + QString::number(minutes / 60) + QLatin1Char(' ') +
                  Tongue::t(QStringLiteral("Stunden"));
  }
}

std::optional<QString> BoardSteam::resolve(const QString& input, const QString& key) const {
  QString s = input;
  while (s.startsWith(QLatin1Char('/'))) s.remove(0, 1);
  while (s.endsWith(QLatin1Char('/'))) s.chop(1);
  // A profile link already carries the id, so no request is needed.
  if (s.contains(QStringLiteral("/profiles/"))) return after(s, QStringLiteral("/profiles/"));
  // A 17-digit id passes as it is, while a short number such as "12345" is looked up as a custom
  // name.
  if (s.size() > 10 && asciiDigits(s)) return s;
  const QString name = s.contains(QStringLiteral("/id/")) ? after(s, QStringLiteral("/id/")) : s;
  const std::optional<QJsonObject> answer =
      call("/ISteamUser/ResolveVanityURL/v0001/?key=" + encoded(key) + "&vanityurl=" + encoded(name));
  if (!answer) return std::nullopt;
  const QJsonValue response = answer->value(QStringLiteral("response"));
  const QString steamid = response.isObject() ? text(response.toObject(), "steamid") : QString();
  // An answer without a steamid means the name was not found, and load() then treats the account
  // as not set up.
  if (steamid.isEmpty()) return std::nullopt;
  return steamid;
}
