#include "bench/bench_application.h"
#include "link/radio.h"
#include "tests/fakes/memory_bluetooth.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>

namespace {

// The link between the in-memory peripheral and hooks that do nothing, with
// one paired phone. The main thread serves the hops while a bench waits.
class Bench {
public:
  Bench() {
    benchApplication();
    qputenv("XDG_DATA_HOME", data_.path().toUtf8());

    RadioDesk desk;
    desk.inject = [](const QString&) { return true; };
    RadioModel model;
    model.orderMessage = [](const QString&) { return QJsonObject{{QStringLiteral("t"), QStringLiteral("programs")}}; };
    model.widgetsMessage = [] { return QJsonObject{{QStringLiteral("t"), QStringLiteral("widgets")}}; };
    model.revokeLastIcon = [this](const QString&) { iconLeft_ = true; };
    model.nextIconMessage = [this](const QString&) -> std::optional<QJsonObject> {
      if (!iconLeft_) return std::nullopt;
      iconLeft_ = false;
      return QJsonObject{{QStringLiteral("t"), QStringLiteral("programs")},
                         {QStringLiteral("icon"), QString(30 * 1024, QLatin1Char('Q'))}};
    };
    radio_ = std::make_shared<Radio>(PairStore(), QStringLiteral("Bench"), world_.factory(), model, desk);
    radio_->onCodeChange = [this](const QString& code) { code_ = code; };
    radio_->start();
    world_.subscribe(phone_);
    world_.send(phone_, QJsonObject{{QStringLiteral("t"), QStringLiteral("pair")}, {QStringLiteral("code"), code_}}, 1);
    radio_->queue().sync([] {});
  }

  void say(const std::vector<QByteArray>& chunks) {
    for (const QByteArray& chunk : chunks) world_.write(phone_, chunk);
  }
  // Serves the main thread until the peripheral has been handed `count`
  // chunks; false when they have not all come within a generous limit (a
  // lost chunk must not hold the run for good).
  bool waitForChunks(std::size_t count) {
    QDeadlineTimer deadline(std::chrono::seconds(30));
    while (world_.notificationCount() < count) {
      if (deadline.hasExpired()) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      QThread::yieldCurrentThread();
    }
    return true;
  }
  MemoryBluetooth& world() { return world_; }

private:
  QTemporaryDir data_;
  MemoryBluetooth world_;
  Peripheral::Central phone_{QUuid::createUuid(), 182};
  QString code_;
  bool iconLeft_ = false;  // link queue only
  std::shared_ptr<Radio> radio_;
};

std::vector<QByteArray> chunksOf(const QJsonObject& message, std::uint8_t id) {
  return Frame::split(QJsonDocument(message).toJson(QJsonDocument::Compact), 177, id);
}

// A 200-byte "send": its chunks in, reassembled, dispatched to the main thread,
// typed by a hook that does nothing, and its answer cut into chunks.
void linkSendRoundTrip(benchmark::State& state) {
  Bench bench;
  const auto chunks = chunksOf({{QStringLiteral("t"), QStringLiteral("send")}, {QStringLiteral("id"), QStringLiteral("42")},
                                {QStringLiteral("text"), QString(166, QLatin1Char('w'))}},
                               9);
  for (auto _ : state) {
    bench.world().forgetRecords();
    bench.say(chunks);
    if (!bench.waitForChunks(1)) {
      state.SkipWithError("the answer never came");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * 200);
}
BENCHMARK(linkSendRoundTrip);

// A new grid from the phone, answered with "programs", "widgets" and one
// picture message of 30 KB, all cut into chunks and handed to the peripheral.
void linkPictureDelivery(benchmark::State& state) {
  Bench bench;
  const auto chunks = chunksOf({{QStringLiteral("t"), QStringLiteral("buttons")}, {QStringLiteral("items"), QJsonArray()}}, 10);
  const std::size_t pictureChunks = (30 * 1024 + 40) / 177 + 1;
  for (auto _ : state) {
    bench.world().forgetRecords();
    bench.say(chunks);
    if (!bench.waitForChunks(2 + pictureChunks)) {
      state.SkipWithError("chunks were lost");
      break;
    }
  }
  state.SetBytesProcessed(state.iterations() * 30 * 1024);
}
BENCHMARK(linkPictureDelivery);

}  // namespace
