// The link's whole incoming path: three phones subscribe, write chunks and
// whole messages, pair with the right code, disconnect; the transmit queue
// refuses and recovers; the menu renews the code and forgets all phones; the
// computer wakes. The actions and the button model are doubles that do
// nothing, the peripheral is the in-memory one.
// Input: a list of operations, one byte each, some followed by their data.
#include "fuzz/fuzz_support.h"
#include "link/radio.h"
#include "platform/files.h"
#include "tests/fakes/memory_bluetooth.h"

#include <QFile>
#include <QJsonDocument>

#include <array>
#include <atomic>
#include <mutex>

namespace {

RadioDesk desk() {
  RadioDesk d;
  d.inject = [](const QString& text) { return !text.startsWith(QLatin1Char('!')); };
  d.point = [](double, double, const QString&) {};
  d.launch = [](const QString& item, const QString&) { return item.size() % 2 == 0; };
  d.media = [](const QString&) {};
  d.volume = [](const QString&) {};
  return d;
}

// Touched on the link's queue only.
struct Model {
  int pictures = 0;

  RadioModel hooks() {
    RadioModel m;
    m.seen = [](const QString&, const QString&) {};
    m.phoneTitle = [] { return QStringLiteral("Phone"); };
    m.replaceButtons = [](const QJsonArray&) {};
    m.forgetIcons = [](const QString&) {};
    m.hostID = [] { return QStringLiteral("HOST"); };
    m.revokeLastIcon = [](const QString&) {};
    m.orderMessage = [](const QString& phone) {
      return QJsonObject{{QStringLiteral("t"), QStringLiteral("programs")}, {QStringLiteral("for"), phone}};
    };
    m.nextIconMessage = [this](const QString&) -> std::optional<QJsonObject> {
      if (pictures >= 3) return std::nullopt;
      ++pictures;
      return QJsonObject{{QStringLiteral("t"), QStringLiteral("programs")},
                         {QStringLiteral("icon"), QString(300, QLatin1Char('Q'))}};
    };
    m.widgetsMessage = [] { return QJsonObject{{QStringLiteral("t"), QStringLiteral("widgets")}}; };
    return m;
  }
};

class Rig {
public:
  Rig() {
    // Each run starts without the tokens of the runs before it.
    QFile::remove(Files::bluetoothFile(QStringLiteral("tokens.json")));
    radio_ = std::make_shared<Radio>(PairStore(), QStringLiteral("Desk"), world_.factory(), model_.hooks(), desk());
    radio_->onCodeChange = [this](const QString& code) {
      std::lock_guard guard(lock_);
      code_ = code;
    };
    radio_->clock = [this] { return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds_.load())); };
    radio_->start();
  }
  ~Rig() {
    settle();
    radio_.reset();
  }

  void run(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    while (at < size) {
      const int op = next();
      const Peripheral::Central& phone = phones_[static_cast<std::size_t>((op >> 3) % 3)];
      switch (op & 7) {
        case 0: world_.subscribe(phone); break;
        case 1: world_.unsubscribe(phone); break;
        case 2: world_.disconnect(phone); break;
        case 3: {  // one raw chunk; the high bit of the length asks for an offset
          const int length = next();
          const std::size_t n = std::min<std::size_t>(length & 0x7f, size - at);
          world_.write(phone, FuzzSupport::bytes(data + at, n), (length & 0x80) ? 1 : 0);
          at += n;
          break;
        }
        case 4: {  // one whole message, cut at a size of the input's choosing
          const int length = next() | (next() & 0x03) << 8;
          const int cut = next() % 64 + 1;
          const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), size - at);
          world_.send(phone, FuzzSupport::bytes(data + at, n), nextId_++, cut);
          at += n;
          break;
        }
        case 5: world_.send(phone, QJsonObject{{QStringLiteral("t"), QStringLiteral("pair")}, {QStringLiteral("code"), code()}}, nextId_++); break;
        case 6:
          switch ((op >> 5) & 3) {
            case 0: world_.acceptOnly(0); break;
            case 1: world_.acceptOnly(3); break;
            case 2: world_.pace(4); break;
            default: world_.acceptOnly(-1); world_.pace(0); world_.ready(); break;
          }
          break;
        default:
          switch ((op >> 3) % 6) {
            case 0: radio_->wake(); break;
            case 1: radio_->renewCode(); break;
            case 2: radio_->clearPairs(); break;
            case 3: radio_->broadcastWidgets(); break;
            case 4: radio_->broadcastPrograms(); break;
            default: seconds_ += 60; break;
          }
          break;
      }
    }
  }

  // Everything scripted has reached the link, the actions it posted have run
  // and their answers are queued.
  void settle() {
    for (int i = 0; i < 2; ++i) {
      radio_->queue().sync([] {});
      FuzzSupport::drainMain();
    }
    radio_->queue().sync([] {});
  }

private:
  QString code() {
    settle();
    std::lock_guard guard(lock_);
    return code_;
  }

  MemoryBluetooth world_;
  Model model_;
  std::shared_ptr<Radio> radio_;
  std::array<Peripheral::Central, 3> phones_{Peripheral::Central{QUuid::createUuid(), 20},
                                             Peripheral::Central{QUuid::createUuid(), 185},
                                             Peripheral::Central{QUuid::createUuid(), 512}};
  std::mutex lock_;
  QString code_;
  std::atomic<long long> seconds_{0};
  std::uint8_t nextId_ = 1;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  FuzzSupport::begin(argc, argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Rig rig;
  rig.run(data, size);
  return 0;
}
