/*
 * Finds the current track and sends commands by two separate routes. On the bus route,
 * readPlayers() lists the player names, asks each one for its properties and builds Found entries,
 * from which choose() picks for both busTrack and busCommand. The tool route runs playerctl and
 * splits its output into fields, while toolMayFindPlayer consults one lasting watch per bus to
 * tell whether a run could find anything. useBus redirects only the bus route: the tool's check
 * takes its address from the environment.
 */
#include "platform/media/players.h"

#include "platform/core/process.h"
#include "platform/media/bus_player_names.h"
#include "platform/dbus/values.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QString kPrefix = QStringLiteral("org.mpris.MediaPlayer2.");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// Fields of one line of playerctl's output. The unit separator keeps titles
// with tabs or commas in one piece.
const QChar kSeparator(0x1f);
const QStringList kToolFields = {
    QStringLiteral("{{status}}"),      QStringLiteral("{{playerName}}"),  QStringLiteral("{{position}}"),
    QStringLiteral("{{mpris:length}}"), QStringLiteral("{{xesam:title}}"), QStringLiteral("{{xesam:artist}}"),
    QStringLiteral("{{xesam:album}}"), QStringLiteral("{{mpris:artUrl}}"),
};

std::mutex addressLock;
std::optional<QString> busAddress = QString();  // empty: the session bus; absent: none

// A lasting connection to the bus at `address`, made again after the bus
// went away; absent while it cannot be reached.
std::optional<QDBusConnection> lastingBus(const QString& address) {
  // The address is part of the connection's name, so each bus has its own connection, and a later
  // call with the same address gets the existing one back.
  const QString name = QStringLiteral("zantovel.players ") + address;
  QDBusConnection connection = QDBusConnection::connectToBus(address, name);
  if (connection.isConnected()) return connection;
  // Qt would hand out the dead connection again under this name; dropping it lets the next call
  // connect afresh.
  QDBusConnection::disconnectFromBus(name);
  return std::nullopt;
}

std::optional<QDBusConnection> bus() {
  std::optional<QString> address;
  {
    // The address is copied under the lock and used after it, so a slow connect does not hold up
    // useBus().
    std::lock_guard guard(addressLock);
    address = busAddress;
  }
  if (!address) return std::nullopt;
  if (!address->isEmpty()) return lastingBus(*address);
  QDBusConnection connection = QDBusConnection::sessionBus();
  if (!connection.isConnected()) return std::nullopt;
  return connection;
}

int millisLeft(const QDeadlineTimer& deadline) {
  // An expired deadline has 0 ms remaining and becomes 1, so a call made late still gets a short,
  // positive timeout.
  return static_cast<int>(std::max<qint64>(1, deadline.remainingTime()));
}

// Microseconds as seconds; anything that is not a number counts as 0.
double fromMicros(const QVariant& value) {
  bool ok = false;
  const double micros = value.toDouble(&ok);
  return ok ? micros / 1e6 : 0;
}

// Expects a name that starts with kPrefix, which is cut off by length:
// "org.mpris.MediaPlayer2.demo.instance42" gives "demo".
QString playerName(const QString& busName) {
  QString name = busName.mid(kPrefix.size());
  const qsizetype instance = name.indexOf(QStringLiteral(".instance"));
  return instance < 0 ? name : name.left(instance);
}

QStringList asStrings(const QVariant& value) {
  // A list nested in a D-Bus property map can arrive still packed as a QDBusArgument, which has to
  // be unpacked by type. A lone string becomes a list of one.
  if (value.canConvert<QDBusArgument>()) return qdbus_cast<QStringList>(value.value<QDBusArgument>());
  if (value.metaType().id() == QMetaType::QString) return {value.toString()};
  return value.toStringList();
}

bool hasTrack(const Players::Track& track) { return !track.title.isEmpty() || !track.artist.isEmpty(); }

// Every name on the bus, absent when the bus does not answer in time.
std::optional<QStringList> busNames(const QDBusConnection& connection, const QDeadlineTimer& deadline) {
  const QDBusMessage reply = connection.call(
      QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                     QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListNames")),
      QDBus::Block, millisLeft(deadline));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return std::nullopt;
  return reply.arguments().constFirst().toStringList();
}

QStringList playerNames(QDBusConnection& connection, const QDeadlineTimer& deadline) {
  QStringList names;
  for (const QString& name : busNames(connection, deadline).value_or(QStringList()))
    if (name.startsWith(kPrefix)) names << name;
  // Sorting makes "the first player" in choose() and busCommand() depend on the names and not on
  // the order of the bus's answer.
  names.sort();
  return names;
}

// One watch per bus, kept for the program's life; a bus that went away gets a
// new one with its new connection.
std::shared_ptr<BusPlayerNames> watch(const QString& key, const std::function<std::optional<QDBusConnection>()>& reach) {
  static std::mutex lock;
  static std::map<QString, std::shared_ptr<BusPlayerNames>> watches;
  {
    // The lock is let go before reach() connects, which may take time. Two callers can therefore
    // each make a watch: the later one stays in the map, the other lives as long as its caller
    // holds it.
    std::lock_guard guard(lock);
    const auto found = watches.find(key);
    if (found != watches.end() && found->second->connected()) return found->second;
  }
  const std::optional<QDBusConnection> connection = reach();
  if (!connection) return nullptr;
  auto made = std::make_shared<BusPlayerNames>(*connection);
  std::lock_guard guard(lock);
  watches[key] = made;
  return made;
}

QDBusPendingCall getAll(QDBusConnection& connection, const QString& name, const QString& interface, int millis) {
  QDBusMessage call = QDBusMessage::createMethodCall(name, kPath, kProperties, QStringLiteral("GetAll"));
  call << interface;
  return connection.asyncCall(call, millis);
}

// An error or a timeout gives an empty map, so the player stays in the list with a blank track
// that choose() passes over.
QVariantMap answer(QDBusPendingCall& call) {
  call.waitForFinished();
  QDBusPendingReply<QVariantMap> reply(call);
  return reply.isValid() ? reply.value() : QVariantMap();
}

Players::Track track(const QString& name, const QVariantMap& player, const QVariantMap& root) {
  const QVariantMap meta = DbusValues::map(player.value(QStringLiteral("Metadata")));
  Players::Track t;
  t.player = playerName(name);
  t.identity = root.value(QStringLiteral("Identity")).toString();
  t.playing = player.value(QStringLiteral("PlaybackStatus")).toString() == QLatin1String("Playing");
  t.title = meta.value(QStringLiteral("xesam:title")).toString();
  t.artist = asStrings(meta.value(QStringLiteral("xesam:artist"))).join(QStringLiteral(", "));
  t.album = meta.value(QStringLiteral("xesam:album")).toString();
  t.artUrl = meta.value(QStringLiteral("mpris:artUrl")).toString();
  // Both times arrive in microseconds: a Position of 83500000 becomes 83.5.
  t.position = fromMicros(player.value(QStringLiteral("Position")));
  t.duration = fromMicros(meta.value(QStringLiteral("mpris:length")));
  return t;
}

// Keeps the full bus name beside the track, since Track::player is shortened and a command needs
// the whole name as its destination.
struct Found {
  QString name;
  Players::Track track;
};

// Every player is asked at once, so many players cost no more time than one.
std::vector<Found> readPlayers(double limit) {
  std::optional<QDBusConnection> reached = bus();
  if (!reached) return {};
  QDBusConnection& connection = *reached;
  const QDeadlineTimer deadline(static_cast<qint64>(limit * 1000));
  const QStringList names = playerNames(connection, deadline);
  // With the time used up by the listing, the players are not asked at all.
  if (deadline.hasExpired()) return {};
  struct Asked {
    QString name;
    QDBusPendingCall player;
    QDBusPendingCall root;
  };
  std::vector<Asked> asked;
  for (const QString& name : names)
    asked.push_back({name, getAll(connection, name, kPlayer, millisLeft(deadline)),
                     getAll(connection, name, kRoot, millisLeft(deadline))});
  std::vector<Found> found;
  // Both calls to every player are already on their way here, each with the time that was left
  // when it was sent, so the waits overlap instead of adding up.
  for (Asked& a : asked) found.push_back({a.name, track(a.name, answer(a.player), answer(a.root))});
  return found;
}

// A playing player with a track, else the first with a track.
const Found* choose(const std::vector<Found>& players) {
  const Found* first = nullptr;
  for (const Found& p : players) {
    if (!hasTrack(p.track)) continue;
    if (p.track.playing) return &p;
    if (!first) first = &p;
  }
  return first;
}

struct CommandWords {
  const char* tool;    // playerctl's word
  const char* method;  // the MPRIS method
};

CommandWords words(Players::Command command) {
  switch (command) {
    case Players::Command::next: return {"next", "Next"};
    case Players::Command::previous: return {"previous", "Previous"};
    case Players::Command::playPause: break;
  }
  return {"play-pause", "PlayPause"};
}

}  // namespace

std::optional<QString> Players::findTool() {
  for (const char* path : {"/usr/bin/playerctl", "/usr/local/bin/playerctl"}) {
    const QFileInfo info(QString::fromLatin1(path));
    if (info.isFile() && info.isExecutable()) return info.filePath();
  }
  return std::nullopt;
}

std::optional<Players::Track> Players::toolTrack(const QString& tool, double seconds) {
  QString out = Process::run(tool, {QStringLiteral("metadata"), QStringLiteral("--format"), kToolFields.join(kSeparator)},
                             seconds);
  // The closing line break would otherwise end up in the last field, the art URL.
  if (out.endsWith(QLatin1Char('\n'))) out.chop(1);
  const QStringList f = out.split(kSeparator);
  // Empty output still splits into one field, not eight, and so counts as no track.
  if (f.size() != kToolFields.size()) return std::nullopt;
  Track t;
  t.playing = f[0] == QLatin1String("Playing");
  t.player = f[1];
  t.position = fromMicros(f[2]);
  t.duration = fromMicros(f[3]);
  t.title = f[4];
  t.artist = f[5];
  t.album = f[6];
  t.artUrl = f[7];
  return t;
}

bool Players::toolMayFindPlayer(double seconds) {
  // One deadline covers both buses: what the session bus uses up is missing for the system bus.
  const QDeadlineTimer deadline(static_cast<qint64>(seconds * 1000));
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (address.isEmpty()) return true;
  // Watches are keyed by address. The system bus below uses the empty key, which cannot clash
  // because an empty address has already returned.
  const auto session = watch(address, [&] { return lastingBus(address); });
  // No connection or no answer counts as "maybe", because only a definite no may rule the tool
  // out.
  if (!session || session->any(deadline).value_or(true)) return true;
  // A machine without a system bus has no players there.
  const auto system = watch(QString(), []() -> std::optional<QDBusConnection> {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) return std::nullopt;
    return bus;
  });
  // Here a missing connection means no, while a bus that is connected but does not answer in time
  // still means maybe.
  return system && system->any(deadline).value_or(true);
}

void Players::toolCommand(const QString& tool, Command command, double seconds) {
  Process::run(tool, {QString::fromLatin1(words(command).tool)}, seconds);
}

std::optional<Players::Track> Players::busTrack(double seconds) {
  const std::vector<Found> players = readPlayers(seconds);
  const Found* chosen = choose(players);
  if (!chosen) return std::nullopt;
  return chosen->track;
}

bool Players::busCommand(Command command, double seconds) {
  const std::vector<Found> players = readPlayers(seconds);
  const Found* chosen = choose(players);
  // Without any track the command goes to the first player by name, so one that has nothing loaded
  // can still receive it.
  if (!chosen && !players.empty()) chosen = &players.front();
  if (!chosen) return false;
  QDBusMessage call = QDBusMessage::createMethodCall(chosen->name, kPath, kPlayer, QString::fromLatin1(words(command).method));
  const auto connection = bus();
  // send() only queues the message: true does not tell whether the player obeyed.
  return connection && connection->send(call);
}

void Players::useBus(std::optional<QString> address) {
  // Takes effect at the next bus() call; a connection already handed out stays in use.
  std::lock_guard guard(addressLock);
  busAddress = std::move(address);
}
