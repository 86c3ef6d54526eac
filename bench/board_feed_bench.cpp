#include "bench/bench_application.h"
#include "platform/images/heif_writer.h"
#include "widgets/board_feed.h"
#include "widgets/board_feed_testing.h"
#include "widgets/widget_setup.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// No credential store: nothing here needs one.
class NoCredentials final : public Credentials {
public:
  std::optional<QString> find(const QString&) const override { return std::nullopt; }
  bool store(const QString&, const QString&) override { return false; }
  bool locked(const QString&) const override { return false; }
};

// A photo-like picture: smooth light with grain, 12 megapixels by default.
QImage photo(int w = 4032, int h = 3024) {
  QImage image(w, h, QImage::Format_RGB32);
  QRandomGenerator grain(7);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      const int n = int(grain.bounded(64));
      line[x] = qRgb((x * 200 / w + n) % 256, (y * 180 / h + n) % 256, ((x + y) * 90 / (w + h) + 60 + n) % 256);
    }
  }
  return image;
}

// A phone's HEIC photo of w × h: a grid of 512 × 512 tiles, the way phones
// store them, written once per run (the encoder takes a while).
QString heicPhoto(int w, int h) {
  static QTemporaryDir store;
  const QString path = store.filePath(QStringLiteral("%1x%2.heic").arg(w).arg(h));
  if (!QFile::exists(path)) HeifWriter::write(photo(w, h), path, 90, {512, {}, QStringLiteral("medium")});
  return path;
}

// Half the cores kept busy at the program's own priority while it lives, on
// top of whatever else the machine runs.
class Load {
public:
  Load() {
    for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency() / 2); ++i)
      spinners_.emplace_back([this] {
        while (!stop_.load(std::memory_order_relaxed)) benchmark::DoNotOptimize(stop_);
      });
  }
  ~Load() {
    stop_ = true;
    for (std::thread& t : spinners_) t.join();
  }

private:
  std::atomic<bool> stop_{false};
  std::vector<std::thread> spinners_;
};

// A feed of its own with nothing reachable, a clock the bench moves and, when
// given, a folder holding one picture.
struct Feed {
  explicit Feed(const QString& pictureName = {}, QSize size = QSize(4032, 3024)) {
    benchApplication();
    setup = std::make_unique<WidgetSetup>(dir.filePath("sources.json"), std::make_shared<NoCredentials>());
    if (!pictureName.isEmpty()) {
      const QString path = dir.filePath(pictureName);
      if (pictureName.endsWith(".heic")) QFile::copy(heicPhoto(size.width(), size.height()), path);
      else photo(size.width(), size.height()).save(path, "jpeg", 90);
      setup->write("folder", dir.path());
    }
  BoardFeed::Places places;
    places.setup = setup.get();
    places.geocoding = places.forecast = places.steam = QStringLiteral("http://127.0.0.1:9");
    places.nvidiaSmi = {};
    places.lspci = dir.filePath("none");
    places.steady = [clock = clock] { return clock->load(); };
    feed = std::make_unique<BoardFeed>(places);
  }
  void step(const std::set<QString>& kinds) {
    clock->store(clock->load() + 9);
    feed->note(kinds);
    BoardFeed::Testing::settle(*feed);
  }

  QTemporaryDir dir;
  std::unique_ptr<WidgetSetup> setup;
  std::shared_ptr<std::atomic<double>> clock = std::make_shared<std::atomic<double>>(1000);
  std::unique_ptr<BoardFeed> feed;
};

// Every tick with nothing due: the refresh only rebuilds the message. Goal: under 0.1 ms.
void refreshWithNothingDue(benchmark::State& state) {
  Feed f;
  f.step({"clock", "moon", "stat"});
  for (auto _ : state) state.SetIterationTime(BoardFeed::Testing::timedRefresh(*f.feed));
}
BENCHMARK(refreshWithNothingDue)->UseManualTime()->Unit(benchmark::kMicrosecond);

// What the link's tick waits for. Goal: under 0.1 ms, also with a photo held.
void messageWithAPhoto(benchmark::State& state) {
  Feed f("p.jpg");
  f.step({"photos"});
  for (auto _ : state) benchmark::DoNotOptimize(f.feed->message());
  const QJsonObject board = f.feed->message();
  state.counters["boardBytes"] = double(QJsonDocument(board).toJson(QJsonDocument::Compact).size());
  state.counters["hasPhoto"] = board.contains("photo") ? 1 : 0;
}
BENCHMARK(messageWithAPhoto)->Unit(benchmark::kMicrosecond);

// One photo step. Goals: a 12-megapixel JPEG under 50 ms; phone HEIC photos
// (12 and 48 megapixels) well within the 1.2-second drawing limit, also with
// every core busy; "board" with the photo about 27 KB.
void photoStep(benchmark::State& state, const char* name, QSize size, bool loaded) {
  Feed f(QString::fromLatin1(name), size);
  const std::unique_ptr<Load> load = loaded ? std::make_unique<Load>() : nullptr;
  int shown = 0;
  for (auto _ : state) {
    f.step({"photos"});
    shown += f.feed->message().contains("photo") ? 1 : 0;
  }
  const QJsonObject board = f.feed->message();
  state.counters["boardBytes"] = double(QJsonDocument(board).toJson(QJsonDocument::Compact).size());
  state.counters["shown"] = double(shown) / double(state.iterations());
}
BENCHMARK_CAPTURE(photoStep, jpeg12MP, "p.jpg", QSize(4032, 3024), false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(photoStep, heic12MP, "p.heic", QSize(4032, 3024), false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(photoStep, heic12MPLoaded, "p.heic", QSize(4032, 3024), true)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(photoStep, heic48MP, "p.heic", QSize(8064, 6048), false)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK_CAPTURE(photoStep, heic48MPLoaded, "p.heic", QSize(8064, 6048), true)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
