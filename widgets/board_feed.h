#pragma once

#include "platform/core/serial_queue.h"
#include "platform/core/tool_paths.h"
#include "widgets/board_discord.h"
#include "widgets/board_gpu.h"
#include "widgets/board_photo.h"
#include "widgets/board_sky.h"
#include "widgets/board_steam.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class WidgetSetup;

// Gathers what the phone's widget board shows and only this computer knows:
// weather with sun and moon, a photo frame, the graphics card, Steam, the
// Discord voice channel (each a BoardSource of its own) and the spectrum
// levels. A source loads only while a widget showing it is placed, and no
// more often than its own age allows.
// Loading runs on the feed's queue "zantovel.board"; the finished "board"
// message is published under a small lock, so whoever reads it (the link's
// push tick) never waits for a load.
class BoardFeed final {
public:
  using Emit = std::function<void(const QJsonObject& message)>;

  // The spectrum capture: started and stopped with the "spectrum" widget, its
  // 16 levels (0…100) read under the capture's own lock. Every member may be
  // unset; "bars" then holds 16 zeros.
  struct Bars {
    std::function<void()> start;
    std::function<void()> stop;
    std::function<std::vector<int>()> levels;
  };
  // The Discord link (see BoardDiscord::Hooks).
  using Discord = BoardDiscord::Hooks;

  // Where the sources are. The defaults are the running system; tests and
  // benches point them at local servers, stand-in programs and fixture trees.
  struct Places {
    WidgetSetup* setup = nullptr;  // WidgetSetup::shared() when null
    QString geocoding = QStringLiteral("https://geocoding-api.open-meteo.com");
    QString forecast = QStringLiteral("https://api.open-meteo.com");
    QString steam = QStringLiteral("https://api.steampowered.com");
    QStringList nvidiaSmi = ToolPaths::kNvidiaSmi;
    QString lspci = ToolPaths::kLspci;
    QString sys = QStringLiteral("/sys");
    std::function<double()> steady;  // seconds of a monotonic clock; the steady clock when empty
    std::function<double()> wall;    // seconds since 1970-01-01 UTC; the system clock when empty
  };

  // The process-wide feed on the running system, made on first use and never
  // destroyed.
  static BoardFeed& shared();

  explicit BoardFeed(Places places);
  ~BoardFeed();
  BoardFeed(const BoardFeed&) = delete;
  BoardFeed& operator=(const BoardFeed&) = delete;

  // The widget kind ids now placed. Returns at once; the feed keeps the
  // newest set and refreshes once for all the notes that came meanwhile.
  // Refreshes only when the set, the language or a hook changed, a placed
  // source is due by its age, or the spectrum is placed.
  void note(std::set<QString> placed);
  // Stores the link's "bars" sender (replacing the previous one); while
  // "spectrum" is placed a 0.3-second timer sends {"t": "bars", "v": …}
  // through it. The sender is called on the feed's queue.
  void ensureBars(Emit sender);
  // The last "board" message, with "photo" while a new photo is held. Never
  // waits for a load. Any thread.
  QJsonObject message() const;

  // Hooks of the spectrum capture and the Discord link; any thread, taking
  // effect from the next refresh.
  void plug(Bars bars);
  void plug(Discord discord);
  // A credential the board asked for was unlocked: the sources that read one
  // load again from the next note on. Any thread; returns at once.
  void unlocked();

  class Testing;

private:
  static constexpr double kPast = -std::numeric_limits<double>::infinity();
  // A source and when it last loaded.
  struct Scheduled {
    BoardSource& source;
    double at = kPast;
  };

  double now() const;
  double wallNow() const;
  WidgetSetup& setup() const;
  void run();
  void followBars();
  void refresh();
  QJsonObject build() const;
  QJsonArray levels() const;
  void publish(QJsonObject message);
  void hooked();
  void beforeDraw();

  const Places places_;

  // Published for message(); the only state read off the queue. Kept as
  // plain bytes, so no reference count of Qt's is shared across threads.
  mutable std::mutex shownLock_;
  std::string shown_;       // the last "board" as compact JSON
  std::string shownPhoto_;  // base64 JPEG, empty when there is none
  double shownHold_ = kPast;
  // Note coalescing, under shownLock_ too.
  std::optional<std::set<QString>> pending_;
  bool running_ = false;
  // What the last refresh posted was for, and when each placed source it
  // loaded will be due (its stamp and age).
  std::optional<std::set<QString>> noted_;
  std::string language_;
  bool hooked_ = false;
  std::vector<std::pair<double, double>> ages_;
  std::function<void()> duringRefresh_;  // tests only
  std::function<void()> duringDraw_;     // tests only

  // Owned by the queue.
  std::set<QString> placed_;
  Bars barsHook_;
  Emit emit_;
  std::unique_ptr<RepeatingTimer> timer_;
  BoardSky sky_;
  BoardGpu gpu_;
  BoardPhoto photo_;
  BoardSteam steam_;
  BoardDiscord discord_;
  // In the order they load.
  std::array<Scheduled, 5> sources_;

  // Last, so that it stops before anything its tasks use goes away.
  SerialQueue queue_{QStringLiteral("zantovel.board")};
};
