#include "widgets/board_feed.h"

#include "language/tongue.h"
#include "platform/http.h"
#include "platform/process.h"
#include "widgets/widget_setup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace {

constexpr double kFetchSeconds = 8;
constexpr qsizetype kFetchBytes = 8 * 1024 * 1024;
constexpr double kBarsSeconds = 0.3;
constexpr int kBands = 16;

QString placeText() { return Tongue::t(QStringLiteral("Bitte im Programm einen Ort eintragen.")); }
QString signInText() { return Tongue::t(QStringLiteral("Bitte im Programm anmelden.")); }

QJsonObject missing(const QString& text) { return QJsonObject{{QStringLiteral("missing"), text}}; }

QJsonObject object(const std::map<QString, QString>& words, const QString& missingText) {
  if (words.empty()) return missing(missingText);
  QJsonObject o;
  for (const auto& [key, value] : words) o.insert(key, value);
  return o;
}

QJsonArray lines(const QStringList& list) { return QJsonArray::fromStringList(list); }

QString unlessEmpty(bool empty, const QString& text) { return empty ? text : QString(); }

bool hasAny(const std::set<QString>& placed, std::initializer_list<const char*> kinds) {
  for (const char* kind : kinds)
    if (placed.count(QString::fromLatin1(kind))) return true;
  return false;
}

}  // namespace

BoardFeed& BoardFeed::shared() {
  // Never destroyed: queues of the link may still ask for the message while
  // the process ends.
  static BoardFeed* feed = new BoardFeed(Places{});
  return *feed;
}

BoardFeed::BoardFeed(Places places) : places_(std::move(places)) {
  // Until the first refresh the phone still gets every key, with its missing text.
  publish(build());
}

BoardFeed::~BoardFeed() {
  queue_.sync([this] { timer_.reset(); });
}

double BoardFeed::now() const {
  if (places_.steady) return places_.steady();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double BoardFeed::wallNow() const {
  if (places_.wall) return places_.wall();
  return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

WidgetSetup& BoardFeed::setup() const { return places_.setup ? *places_.setup : WidgetSetup::shared(); }

// Rebuilding an unchanged board every tick would be most of the feed's idle
// cost: a refresh is posted only when the board can have changed since the
// last one.
void BoardFeed::note(std::set<QString> placed) {
  std::string language = Tongue::resolved().toStdString();
  const double t = now();
  const std::lock_guard guard(shownLock_);
  // A source is checked a little early: the refresh decides by its own
  // clock, a moment after this one.
  constexpr double kEarly = 0.5;
  const bool due = std::any_of(ages_.begin(), ages_.end(), [t](const std::pair<double, double>& a) {
    return t - a.first > a.second - kEarly;
  });
  const bool changed = !noted_ || *noted_ != placed || language != language_ || hooked_ || due ||
                       placed.count(QStringLiteral("spectrum")) || pending_ || running_;
  if (!changed) return;
  // Owned copies: the set that goes to the queue shares nothing with them.
  std::set<QString> copy;
  for (const QString& kind : placed) copy.insert(QString(kind.constData(), kind.size()));
  noted_ = std::move(copy);
  language_ = std::move(language);
  hooked_ = false;
  const bool posted = pending_.has_value();
  pending_ = std::move(placed);
  if (!posted) queue_.async([this] { run(); });
}

void BoardFeed::run() {
  std::function<void()> during;
  {
    const std::lock_guard guard(shownLock_);
    if (!pending_) return;
    placed_ = std::move(*pending_);
    pending_.reset();
    running_ = true;
    during = duringRefresh_;
  }
  if (placed_.count(QStringLiteral("spectrum"))) {
    if (barsHook_.start) barsHook_.start();
  } else if (barsHook_.stop) {
    barsHook_.stop();
  }
  followBars();
  if (during) during();
  refresh();
  const std::lock_guard guard(shownLock_);
  running_ = false;
}

void BoardFeed::refresh() {
  struct Source {
    std::initializer_list<const char*> kinds;
    double age;
    double* at;
    std::function<void()> step;
  };
  const Source sources[] = {
      {{"weather", "sun"}, 600, &weatherAt_, [this] { loadSky(); }},
      {{"gpu"}, 8, &gpuAt_, [this] { gpu_ = readGPU(); }},
      {{"photos"}, 8, &photoAt_, [this] { loadPhoto(); }},
      {{"steam", "steam-activity", "steam-library"}, 45, &steamAt_, [this] { loadSteam(); }},
      {{"discord"}, 12, &discordAt_,
       [this] {
         discord_ = discordHook_.snap ? discordHook_.snap() : QJsonObject();
         if (discordHook_.kick) discordHook_.kick();
       }},
  };
  const double start = now();
  std::vector<std::pair<double, double>> ages;
  for (const Source& source : sources) {
    if (!hasAny(placed_, source.kinds)) continue;
    if (start - *source.at > source.age) {
      source.step();
      *source.at = now();
    }
    ages.emplace_back(*source.at, source.age);
  }
  publish(build());
  const std::lock_guard guard(shownLock_);
  ages_ = std::move(ages);
}

QJsonObject BoardFeed::build() const {
  const QJsonArray bars = levels();
  return QJsonObject{
      {QStringLiteral("t"), QStringLiteral("board")},
      {QStringLiteral("weather"), object(weather_, placeText())},
      {QStringLiteral("sun"), object(sun_, placeText())},
      {QStringLiteral("gpu"), object(gpu_, Tongue::t(QStringLiteral("Noch keine Grafikkarte.")))},
      {QStringLiteral("photoMissing"),
       unlessEmpty(photoJPEG_.isEmpty(), Tongue::t(QStringLiteral("Bitte im Programm einen Ordner wählen.")))},
      {QStringLiteral("bars"), bars},
      {QStringLiteral("discord"), discord_.isEmpty() ? missing(signInText()) : discord_},
      {QStringLiteral("friends"), lines(friends_)},
      {QStringLiteral("friendsMissing"), unlessEmpty(friends_.isEmpty(), signInText())},
      {QStringLiteral("activity"), lines(activity_)},
      {QStringLiteral("activityMissing"), unlessEmpty(activity_.isEmpty(), signInText())},
      {QStringLiteral("games"), lines(games_)},
      {QStringLiteral("gamesMissing"), unlessEmpty(games_.isEmpty(), signInText())},
  };
}

QJsonArray BoardFeed::levels() const {
  std::vector<int> bands;
  if (barsHook_.levels) bands = barsHook_.levels();
  bands.resize(kBands, 0);
  QJsonArray v;
  for (int level : bands) v.append(level);
  return v;
}

void BoardFeed::publish(QJsonObject message) {
  std::string bytes = QJsonDocument(message).toJson(QJsonDocument::Compact).toStdString();
  std::string photo = photoJPEG_.toStdString();
  const std::lock_guard guard(shownLock_);
  shown_ = std::move(bytes);
  shownPhoto_ = std::move(photo);
  shownHold_ = photoHold_;
}

QJsonObject BoardFeed::message() const {
  std::string bytes;
  std::string photo;
  const double t = now();
  {
    const std::lock_guard guard(shownLock_);
    bytes = shown_;
    if (t < shownHold_) photo = shownPhoto_;
  }
  QJsonObject board = QJsonDocument::fromJson(QByteArray(bytes.data(), qsizetype(bytes.size()))).object();
  if (!photo.empty()) board.insert(QStringLiteral("photo"), QString::fromLatin1(photo.data(), qsizetype(photo.size())));
  return board;
}

void BoardFeed::ensureBars(Emit sender) {
  queue_.async([this, sender = std::move(sender)]() mutable {
    emit_ = std::move(sender);
    followBars();
  });
}

// The 0.3-second timer runs only while a run would send something: most of
// the day no spectrum is placed, and a timer that wakes for nothing three
// times a second is most of what the idle program would cost.
void BoardFeed::followBars() {
  if (!emit_ || !placed_.count(QStringLiteral("spectrum"))) {
    timer_.reset();
    return;
  }
  if (timer_) return;
  timer_ = queue_.every(kBarsSeconds, [this] {
    emit_(QJsonObject{{QStringLiteral("t"), QStringLiteral("bars")}, {QStringLiteral("v"), levels()}});
  });
}

void BoardFeed::plug(Bars bars) {
  hooked();
  queue_.async([this, bars = std::move(bars)]() mutable { barsHook_ = std::move(bars); });
}

void BoardFeed::plug(Discord discord) {
  hooked();
  queue_.async([this, discord = std::move(discord)]() mutable { discordHook_ = std::move(discord); });
}

// The next note refreshes; its refresh runs after the hook is in place.
void BoardFeed::hooked() {
  const std::lock_guard guard(shownLock_);
  hooked_ = true;
}

std::optional<QByteArray> BoardFeed::fetch(const QUrl& url) const {
  // Whatever the status: an error page's body is rejected by the caller's parsing.
  std::optional<Http::Answer> answer = Http::get(url, kFetchSeconds, kFetchBytes);
  if (!answer) return std::nullopt;
  return std::move(answer->body);
}

QString BoardFeed::shell(const QString& path, const QStringList& args, double seconds) const {
  return Process::run(path, args, seconds);
}
