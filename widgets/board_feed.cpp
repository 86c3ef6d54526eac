#include "widgets/board_feed.h"

#include "language/tongue.h"
#include "platform/core/own_copy.h"
#include "widgets/widget_setup.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <chrono>

namespace {

constexpr double kBarsSeconds = 0.3;
constexpr int kBands = 16;

bool hasAny(const std::set<QString>& placed, std::span<const char* const> kinds) {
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

BoardFeed::BoardFeed(Places places)
    : places_(std::move(places)),
      sky_([this]() -> WidgetSetup& { return setup(); }, places_.geocoding, places_.forecast, [this] { return wallNow(); }),
      gpu_(places_.nvidiaSmi, places_.lspci, places_.sys),
      photo_([this]() -> WidgetSetup& { return setup(); }, [this] { return now(); }, [this] { beforeDraw(); }),
      steam_([this]() -> WidgetSetup& { return setup(); }, places_.steam),
      sources_{{{sky_}, {gpu_}, {photo_}, {steam_}, {discord_}}} {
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
  for (const QString& kind : placed) copy.insert(ownCopy(kind));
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
  const double start = now();
  std::vector<std::pair<double, double>> ages;
  for (Scheduled& due : sources_) {
    if (!hasAny(placed_, due.source.kinds())) continue;
    if (start - due.at > due.source.age()) {
      due.source.load();
      due.at = now();
    }
    ages.emplace_back(due.at, due.source.age());
  }
  publish(build());
  const std::lock_guard guard(shownLock_);
  ages_ = std::move(ages);
}

QJsonObject BoardFeed::build() const {
  QJsonObject board{{QStringLiteral("t"), QStringLiteral("board")}, {QStringLiteral("bars"), levels()}};
  for (const Scheduled& due : sources_) due.source.show(board);
  return board;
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
  std::string photo = photo_.jpeg().toStdString();
  const std::lock_guard guard(shownLock_);
  shown_ = std::move(bytes);
  shownPhoto_ = std::move(photo);
  shownHold_ = photo_.hold();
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
  queue_.async([this, discord = std::move(discord)]() mutable { discord_.plug(std::move(discord)); });
}

void BoardFeed::unlocked() {
  // Posted before the next note can post its refresh, which then finds them due.
  queue_.async([this] {
    for (Scheduled& due : sources_)
      if (due.source.readsCredentials()) due.at = kPast;
  });
  hooked();
}

// The next note refreshes; its refresh runs after the hook is in place.
void BoardFeed::hooked() {
  const std::lock_guard guard(shownLock_);
  hooked_ = true;
}

void BoardFeed::beforeDraw() {
  std::function<void()> during;
  {
    const std::lock_guard guard(shownLock_);
    during = duringDraw_;
  }
  if (during) during();
}
