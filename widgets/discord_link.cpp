/*
 * Keeps a title and a detail line about the user's Discord voice channel up to date. kick() queues
 * a refresh, which finds the local socket with connect(), runs the sign-in and the channel query
 * in signIn(), and puts the outcome into shown_ through store(). Network waits happen on the queue
 * without lock_, which guards only the copying of shown_, so snap() is not held up by them. The
 * access token lives in the settings between refreshes: signIn() obtains it when it is missing and
 * blanks it when Discord refuses it.
 */
#include "widgets/discord_link.h"

#include "language/outside_text.h"
#include "language/tongue.h"
#include "platform/core/own_copy.h"
#include "platform/web/http.h"
#include "platform/web/loopback_peer.h"
#include "platform/web/web_socket.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const QString kId = QStringLiteral("discordId");
const QString kSecret = QStringLiteral("discordSecret");
const QString kToken = QStringLiteral("discordToken");
const QString kTitle = QStringLiteral("Discord");  // never translated


// Discord's own refusal of a command, as against no answer at all.
bool refused(const QJsonObject& reply) { return reply.value(QStringLiteral("evt")) == QLatin1String("ERROR"); }

// The nonces "1" to "3" tell the commands of one connection apart for the peer; command() itself
// finds its reply by "cmd".
QJsonObject payload(const QString& cmd, const QJsonObject& args, const QString& nonce) {
  return {{QStringLiteral("cmd"), cmd}, {QStringLiteral("args"), args}, {QStringLiteral("nonce"), nonce}};
}

// application/x-www-form-urlencoded: every name and value percent-encoded
// from UTF-8, a blank as "+".
QByteArray form(const std::vector<std::pair<QString, QString>>& fields) {
  QByteArray body;
  for (const auto& [name, value] : fields) {
    if (!body.isEmpty()) body += '&';
    // The blank is replaced after encoding, when a real plus sign is already "%2B", so the two
    // cannot be confused: "a b+c" becomes "a+b%2Bc".
    body += QUrl::toPercentEncoding(name).replace("%20", "+") + '=' + QUrl::toPercentEncoding(value).replace("%20", "+");
  }
  return body;
}

}  // namespace

DiscordLink& DiscordLink::shared() {
  static DiscordLink* const link = new DiscordLink(Settings::system());
  return *link;
}

DiscordLink::DiscordLink(Settings settings) : DiscordLink(std::move(settings), Limits{}) {}

DiscordLink::DiscordLink(Settings settings, Limits limits)
    : settings_(std::move(settings)), limits_(std::move(limits)) {}

DiscordLink::~DiscordLink() = default;

void DiscordLink::kick() {
  // exchange returns the old value: true means a refresh is already queued and will pick up the
  // latest settings, so this call has nothing to add.
  if (waiting_.exchange(true)) return;
  queue_.async([this] {
    // Cleared before refresh() and not after it. A kick that arrives during the refresh then
    // queues another one; otherwise a setting changed after it was read would go unnoticed until a
    // later kick. At most one refresh runs and one waits.
    waiting_ = false;
    refresh();
  });
}

std::map<QString, QString> DiscordLink::snap() const {
  std::lock_guard guard(lock_);
  if (shown_.title.isEmpty() && shown_.detail.isEmpty()) return {};
  return {{QStringLiteral("title"), ownCopy(shown_.title)},
          {QStringLiteral("detail"), ownCopy(shown_.detail)},
          {QStringLiteral("missing"), QString()}};
}

void DiscordLink::store(const Shown& shown) {
  std::lock_guard guard(lock_);
  shown_ = {ownCopy(shown.title), ownCopy(shown.detail)};
}

void DiscordLink::refresh() {
  const QString id = settings_.read(kId);
  const QString secret = settings_.read(kSecret);
  // Without credentials both texts are emptied, which makes snap() return an empty map.
  if (id.isEmpty() || secret.isEmpty()) return store({});
  const std::unique_ptr<WebSocket> socket = connect(id);
  if (!socket) return store({kTitle, L("Discord läuft nicht", "Discord is not running")});
  const std::optional<Shown> shown = signIn(*socket, id, secret);
  // None from signIn() covers silence and a dropped connection as well as a missing approval; all
  // of them show the same request.
  store(shown ? *shown : Shown{kTitle, L("Bitte in Discord bestätigen", "Approve it in Discord")});
  // The result is stored first, so closing the connection does not delay what the widget shows.
  // 1001 is WebSocket's "going away" code.
  socket->close(1001);
}

// None asks the user to approve in Discord.
std::optional<DiscordLink::Shown> DiscordLink::signIn(WebSocket& socket, const QString& id, const QString& secret) {
  QString token = settings_.read(kToken);
  // A stored token skips this block, so the user is asked to approve only when there is none.
  if (token.isEmpty()) {
    const QJsonObject args{{QStringLiteral("client_id"), id},
                           {QStringLiteral("scopes"), QJsonArray{QStringLiteral("identify"), QStringLiteral("rpc")}}};
    const auto reply = command(socket, payload(QStringLiteral("AUTHORIZE"), args, QStringLiteral("1")),
                               QStringLiteral("AUTHORIZE"), limits_.authorize);
    // Indexing a JSON value that is no object gives an undefined value, so a missing "data" or
    // "code" simply fails the string test below.
    const QJsonValue code =
        reply && !refused(*reply) ? reply->value(QStringLiteral("data"))[QStringLiteral("code")] : QJsonValue();
    if (!code.isString()) return std::nullopt;
    const std::optional<QString> obtained = exchange(code.toString(), id, secret);
    if (!obtained) return std::nullopt;
    // Saved before it is used, so that a connection lost in the next step does not cost the user a
    // second approval.
    settings_.write(kToken, *obtained);
    token = *obtained;
  }
  const auto auth = command(socket,
                            payload(QStringLiteral("AUTHENTICATE"), {{QStringLiteral("access_token"), token}},
                                    QStringLiteral("2")),
                            QStringLiteral("AUTHENTICATE"), limits_.authenticate);
  // A connection that fails or falls silent says nothing about the token.
  if (!auth) return std::nullopt;
  if (refused(*auth) || !auth->value(QStringLiteral("data")).isObject()) {
    // Expired or revoked: the next refresh asks for approval anew.
    settings_.write(kToken, QString());
    return std::nullopt;
  }
  const QJsonValue name = auth->value(QStringLiteral("data"))[QStringLiteral("user")][QStringLiteral("username")];
  // The sign-in has succeeded even if the answer carries no name; the plain title then stands in
  // for it.
  const QString user = name.isString() ? OutsideText::cap(name.toString()) : kTitle;
  const auto channel = command(socket,
                               payload(QStringLiteral("GET_SELECTED_VOICE_CHANNEL"), {}, QStringLiteral("3")),
                               QStringLiteral("GET_SELECTED_VOICE_CHANNEL"), limits_.channel);
  // From here on nothing fails the sign-in: a refusal, silence, null data and an empty name all
  // lead to the text for no voice channel.
  const QJsonValue data = channel && !refused(*channel) ? channel->value(QStringLiteral("data")) : QJsonValue();
  const QJsonValue room = data.isObject() ? data[QStringLiteral("name")] : QJsonValue();
  if (room.isString() && !room.toString().isEmpty()) return Shown{user, OutsideText::cap(room.toString())};
  return Shown{user, L("Nicht im Sprachkanal", "Not in a voice channel")};
}

std::unique_ptr<WebSocket> DiscordLink::connect(const QString& id) {
  // Ports are tried in order and the first acceptable listener wins. With the default limits, ten
  // ports at 1.2 s each can hold the queue for about 12 s.
  for (const quint16 port : limits_.ports) {
    const QUrl url(QStringLiteral("ws://127.0.0.1:%1/?v=1&client_id=").arg(port) + id, QUrl::StrictMode);
    if (!url.isValid()) continue;
    auto socket = std::make_unique<WebSocket>();
    // Any user may listen on these ports before Discord does: nothing, and
    // above all no token, goes to a listener of another user.
    if (socket->open(url, limits_.origin, limits_.perPort) && LoopbackPeer::sameUser(socket->localPort(), port))
      return socket;
    socket->close(1001);
  }
  return nullptr;
}

// The reply whose "cmd" is `cmd`, also one that reports an error; others are
// passed over. A peer that closes and the deadline give none.
std::optional<QJsonObject> DiscordLink::command(WebSocket& socket, const QJsonObject& message, const QString& cmd,
                                                double seconds) {
  socket.send(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)), limits_.send);
  // Fixed once, so unrelated messages passed over in the loop do not extend the wait. The cast is
  // needed because fractional seconds do not convert implicitly to a clock's whole ticks.
  const auto deadline = WebSocket::Clock::now() + std::chrono::duration_cast<WebSocket::Clock::duration>(
                                                      std::chrono::duration<double>(seconds));
  while (WebSocket::Clock::now() < deadline) {
    const std::optional<QString> text = socket.next(deadline);
    if (!text) return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(text->toUtf8());
    // Text that is no JSON object is skipped like any unrelated message, and the wait goes on.
    if (!document.isObject()) continue;
    const QJsonObject reply = document.object();
    // Discord also sends events of its own, such as the "DISPATCH" message after connecting, which
    // must not be taken for the reply.
    if (reply.value(QStringLiteral("cmd")).toString() != cmd || !reply.value(QStringLiteral("cmd")).isString())
      continue;
    return reply;
  }
  return std::nullopt;
}

// Trades the one-time code from AUTHORIZE for an access token, with the client secret as proof of
// the application. It saves nothing itself; signIn() stores the result.
std::optional<QString> DiscordLink::exchange(const QString& code, const QString& id, const QString& secret) {
  const QByteArray body = form({{QStringLiteral("grant_type"), QStringLiteral("authorization_code")},
                                {QStringLiteral("code"), code},
                                {QStringLiteral("client_id"), id},
                                {QStringLiteral("client_secret"), secret},
                                {QStringLiteral("redirect_uri"), QStringLiteral("http://127.0.0.1")}});
  // The status is not examined: only a body with a token counts.
  const auto answer = Http::post(QUrl(limits_.origin + QStringLiteral("/api/oauth2/token")),
                                 "application/x-www-form-urlencoded", body, limits_.exchange, limits_.exchangeBytes);
  if (!answer) return std::nullopt;
  const QJsonDocument document = QJsonDocument::fromJson(answer->body);
  const QJsonValue token = document.isObject() ? document.object().value(QStringLiteral("access_token")) : QJsonValue();
  // An empty token counts as a failure, since signIn() reads an empty stored value as having no
  // token.
  if (!token.isString() || token.toString().isEmpty()) return std::nullopt;
  return token.toString();
}
