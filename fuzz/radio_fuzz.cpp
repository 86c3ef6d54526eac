// The link's whole incoming path: three phones subscribe, write chunks and
// whole messages, pair with the right code or a stored token, type and press
// buttons, disconnect; the transmit queue refuses and recovers; the push tick
// sends stats, board and media of sizes the input chooses, and the spectrum
// sender adds its levels; the menu renews the code and forgets all phones;
// the computer wakes. The actions and the button model are doubles, the
// peripheral is the in-memory one.
// The input's first byte names the phones that present a stored token before
// anything else (one bit each); then follows a list of operations, one byte
// each, some followed by their data.
// Phones say "hello" under phone ids of the input's choosing (some longer than
// a phone id may be), which the program's own button model keeps.
// After the run (and every few operations) the invariants are checked: nothing
// is done on this computer for a phone that is not let in (a phone that
// unsubscribes or disconnects is let in no more), nothing addressed to one
// phone reaches another, what waits for each phone stays under the queue's
// bound, the actions waiting for each phone under theirs, the part messages
// held under the bound of each phone and the one over all phones, and the
// phones kept in "programs.json" under theirs.
#include "fuzz/fuzz_support.h"
#include "link/frame.h"
#include "link/radio.h"
#include "platform/core/files.h"
#include "programs/program_map.h"
#include "tests/fakes/memory_bluetooth.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <atomic>
#include <mutex>

namespace {

constexpr std::size_t kPhones = 3;
constexpr std::size_t kTokens = 3;
// The largest message the rig makes (a push at the link's bound) in the
// smallest chunks: what a phone may hold beyond its bound, taken in while
// nothing else waited for it.
constexpr qsizetype kLargestMessage = (256 * 1024 / 15 + 1) * (20 + ChunkQueue::kEntryCost);
constexpr qsizetype kHeldBound = ChunkQueue::kPhoneLimit + kLargestMessage;
constexpr int kCheckEvery = 16;
// Bounds of the part messages small enough for inputs to reach, large enough
// for the rig's messages in their smallest chunks.
constexpr qsizetype kHeldPerPhone = 16 * 1024;
constexpr qsizetype kHeldAll = 24 * 1024;

// Touched on the link's queue only, but for the program's own button model,
// which keeps the phones seen in "programs.json".
struct Model {
  int pictures = 0;
  std::shared_ptr<ProgramMap> map;

  static ProgramMap::Actions nothing() {
    ProgramMap::Actions a;
    a.symbolExists = [](const QString&) { return false; };
    return a;
  }

  RadioModel hooks() {
    map = ProgramMap::create(QString(), nothing());
    RadioModel m;
    m.seen = [this](const QString& phone, const QString& name) { map->seen(phone, name); };
    m.phoneTitle = [this] { return map->phoneTitle(); };
    m.replaceButtons = [](const QJsonArray&) {};
    m.forgetIcons = [this](const QString& phone) { map->forgetIcons(phone); };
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

// What the push tick reads, set by the input; read on the link's queue.
struct Pushes {
  std::atomic<int> boardBytes{0};
  std::atomic<bool> playing{false};
  std::mutex lock;
  RadioPush::BarsSender bars;  // under lock

  RadioPush hooks() {
    RadioPush p;
    p.period = 0.05;
    p.stats = [] { return QJsonObject{{QStringLiteral("t"), QStringLiteral("stats")}, {QStringLiteral("cpu"), 1.5}}; };
    p.placed = [] { return std::set<QString>{QStringLiteral("weather")}; };
    p.note = [](std::set<QString>) {};
    p.board = [this] {
      return QJsonObject{{QStringLiteral("t"), QStringLiteral("board")},
                         {QStringLiteral("x"), QString(boardBytes.load(), QLatin1Char('b'))}};
    };
    p.media = [this]() -> std::optional<QJsonObject> {
      if (!playing) return std::nullopt;
      return QJsonObject{{QStringLiteral("t"), QStringLiteral("media")}, {QStringLiteral("title"), QStringLiteral("Song")}};
    };
    p.bars = [this](RadioPush::BarsSender send) {
      std::lock_guard guard(lock);
      bars = std::move(send);
    };
    return p;
  }
};

class Rig {
public:
  Rig() : nonce_(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    // Each run starts without the tokens of the runs before it, and with
    // tokens of its own that no input can know, only name.
    QFile::remove(Files::bluetoothFile(QStringLiteral("tokens.json")));
    QFile::remove(Files::mainFile(QStringLiteral("programs.json")));
    PairStore store;
    for (QString& token : tokens_) {
      token = QUuid::createUuid().toString(QUuid::WithoutBraces);
      store.add(token);
    }
    radio_ = std::make_shared<Radio>(std::move(store), QStringLiteral("Desk"), world_.factory(), model_.hooks(),
                                     desk(), pushes_.hooks());
    radio_->onCodeChange = [this](const QString& code) {
      std::lock_guard guard(lock_);
      code_ = code;
    };
    radio_->clock = [this] { return std::chrono::steady_clock::time_point(std::chrono::seconds(seconds_.load())); };
    radio_->limitHeld(kHeldAll, kHeldPerPhone);
    radio_->start();
  }
  ~Rig() {
    settle();
    radio_.reset();
  }

  void run(const std::uint8_t* data, std::size_t size) {
    std::size_t at = 0;
    auto next = [&]() -> int { return at < size ? data[at++] : 0; };
    const int first = next();
    for (std::size_t i = 0; i < kPhones; ++i)
      if (first & (1 << i)) {
        world_.subscribe(phones_[i]);
        hello(i, i, QStringLiteral("p%1").arg(i));
      }
    for (int ops = 1; at < size; ++ops) {
      const int op = next();
      const std::size_t index = static_cast<std::size_t>((op >> 3) % kPhones);
      const Peripheral::Central& phone = phones_[index];
      switch (op & 7) {
        case 0: world_.subscribe(phone); break;
        case 1:
          world_.unsubscribe(phone);
          leaves(index);
          break;
        case 2:
          world_.disconnect(phone);
          leaves(index);
          break;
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
        case 5:
          letIn(index);
          world_.send(phone, QJsonObject{{QStringLiteral("t"), QStringLiteral("pair")}, {QStringLiteral("code"), code()}},
                      nextId_++);
          break;
        case 6:
          switch ((op >> 5) & 3) {
            case 0: world_.acceptOnly(0); break;
            case 1: world_.acceptOnly(3); break;
            case 2: world_.pace(4); break;
            default: world_.acceptOnly(-1); world_.pace(0); world_.ready(); break;
          }
          break;
        default: other(op >> 3, next); break;
      }
      if (ops % kCheckEvery == 0) check();
    }
    settle();
    check();
  }

  // Everything scripted has reached the link, the actions waiting for the
  // main thread have run (they take turns, one task each) and their answers
  // are queued.
  void settle() {
    for (int i = 0; i < 2; ++i) {
      radio_->queue().sync([] {});
      for (int turn = 0; turn < int(kPhones * DeskTurns::kLineLimit) + 2 && waiting(); ++turn) FuzzSupport::drainMain();
      FuzzSupport::drainMain();
    }
    radio_->queue().sync([] {});
  }

private:
  template <class Next>
  void other(int which, Next& next) {
    const auto phone = [&] { return static_cast<std::size_t>(next()) % kPhones; };
    switch (which % 12) {
      case 0: radio_->wake(); break;
      case 1: radio_->renewCode(); break;
      case 2: radio_->clearPairs(); break;
      case 3: radio_->broadcastWidgets(); break;
      case 4: radio_->broadcastPrograms(); break;
      case 5: seconds_ += 60; break;
      case 6: {  // the last token is one nobody issued
        const std::size_t to = phone();
        const std::size_t token = static_cast<std::size_t>(next()) % (kTokens + 1);
        hello(to, token, phoneId(next()));
        break;
      }
      case 7: {
        const std::size_t from = phone();
        tagged(from, QStringLiteral("send"), next());
        break;
      }
      case 8: {
        const std::size_t from = phone();
        tagged(from, QStringLiteral("open"), next());
        break;
      }
      case 9: pushes_.boardBytes = next() * 1100; break;  // up to beyond the link's bound for a push
      case 10: {
        QJsonArray levels;
        for (int i = next() * 64; i > 0; --i) levels.append(0.5);
        RadioPush::BarsSender send;
        {
          std::lock_guard guard(pushes_.lock);
          send = pushes_.bars;
        }
        if (send) send(QJsonObject{{QStringLiteral("t"), QStringLiteral("bars")}, {QStringLiteral("l"), levels}});
        break;
      }
      default: pushes_.playing = !pushes_.playing; break;
    }
  }

  // A phone id the input chooses: a new one from a run of many, or one
  // longer than a phone id may be.
  QString phoneId(int n) {
    if (n == 0xff) return QString(257, QLatin1Char('L'));
    return QStringLiteral("id-%1").arg(n < 0x80 ? n : ++freshIds_);
  }

  void hello(std::size_t phone, std::size_t token, const QString& id) {
    QJsonObject message{{QStringLiteral("t"), QStringLiteral("hello")}, {QStringLiteral("phone"), id}};
    if (token < kTokens) {
      letIn(phone);
      message.insert(QStringLiteral("token"), tokens_[token]);
    }
    world_.send(phones_[phone], message, nextId_++);
  }

  // A message whose id and text name the phone that sends it, by a word no
  // input can know.
  void tagged(std::size_t phone, const QString& kind, int n) {
    const QString tag = QStringLiteral("@%1:%2:%3").arg(nonce_).arg(phone).arg(n);
    world_.send(phones_[phone],
                QJsonObject{{QStringLiteral("t"), kind}, {QStringLiteral("id"), tag}, {QStringLiteral("text"), tag},
                            {QStringLiteral("button"), tag}},
                nextId_++, 1 + n % 64);
  }

  // The phone a tag names, or none for anything else.
  std::optional<std::size_t> tagOf(const QString& text) const {
    const QString prefix = QLatin1Char('@') + nonce_ + QLatin1Char(':');
    if (!text.startsWith(prefix)) return std::nullopt;
    return text.mid(prefix.size()).section(QLatin1Char(':'), 0, 0).toUInt();
  }

  // A phone that may have been let in: the rig gave it the code or a token.
  // The record is never cleared, so it may say too much, never too little.
  void letIn(std::size_t phone) {
    std::lock_guard guard(lock_);
    letIn_[phone] = true;
  }
  bool anyLetIn() const {
    std::lock_guard guard(lock_);
    return std::find(letIn_.begin(), letIn_.end(), true) != letIn_.end();
  }
  // Unsubscribed or disconnected: whatever it asked and still waits is not
  // to be done.
  void leaves(std::size_t phone) {
    std::lock_guard guard(lock_);
    letIn_[phone] = false;
  }
  bool wasLetIn(std::size_t phone) const {
    std::lock_guard guard(lock_);
    return phone < kPhones && letIn_[phone];
  }

  // What this computer does for a phone happens only for one that is let in.
  void acting(const QString& what) const {
    if (const auto phone = tagOf(what)) {
      if (!wasLetIn(*phone)) FuzzSupport::broken("an action for a phone that is not let in");
    } else if (!anyLetIn()) {
      FuzzSupport::broken("an action while no phone was let in");
    }
  }

  RadioDesk desk() {
    RadioDesk d;
    d.inject = [this](const QString& text) {
      acting(text);
      return !text.startsWith(QLatin1Char('!'));
    };
    d.point = [this](double, double, const QString&) { acting({}); };
    d.launch = [this](const QString& item, const QString&) {
      acting(item);
      return item.size() % 2 == 0;
    };
    d.media = [this](const QString&) { acting({}); };
    d.volume = [this](const QString&) { acting({}); };
    return d;
  }

  void check() {
    settle();
    const bool held = radio_->queue().sync([this] {
      for (const Peripheral::Central& phone : phones_)
        if (radio_->pending().held(phone.identifier) > kHeldBound) return false;
      return radio_->pending().held(std::nullopt) == 0;
    });
    if (!held) FuzzSupport::broken("what waits for a phone is beyond the bound");
    const bool parts = radio_->queue().sync([this] {
      for (const Peripheral::Central& phone : phones_)
        if (radio_->reassemblies().bytes(phone.identifier) > kHeldPerPhone) return false;
      return radio_->reassemblies().bytes() <= kHeldAll;
    });
    if (!parts) FuzzSupport::broken("the part messages held are beyond their bounds");
    for (const Peripheral::Central& phone : phones_)
      if (radio_->waiting(phone.identifier) > DeskTurns::kLineLimit)
        FuzzSupport::broken("the actions waiting for a phone are beyond their bound");
    const QJsonObject kept =
        QJsonDocument::fromJson(Files::read(Files::mainFile(QStringLiteral("programs.json"))).value_or(QByteArray()))
            .object();
    if (kept.value(QLatin1String("phones")).toObject().size() > qsizetype(ProgramMap::kMostPhones))
      FuzzSupport::broken("more phones are kept than the bound");
    for (const QString& id : kept.value(QLatin1String("phones")).toObject().keys())
      if (id.toUtf8().size() > 256) FuzzSupport::broken("a phone id longer than a phone id may be was kept");
    // Every notification goes to one phone, and an answer only to the phone
    // whose message it answers.
    for (const MemoryBluetooth::Notification& n : world_.notifications()) {
      if (!n.targets || n.targets->size() != 1) FuzzSupport::broken("a notification for more than one phone");
      for (std::size_t i = 0; i < kPhones; ++i) {
        if (n.targets->front() != phones_[i].identifier) continue;
        const std::optional<QByteArray> whole = Frame::push(n.value, tables_[i]);
        if (!whole) continue;
        const auto tag = tagOf(QJsonDocument::fromJson(*whole).object().value(QStringLiteral("id")).toString());
        if (tag && *tag != i) FuzzSupport::broken("an answer reached another phone");
      }
    }
    world_.forgetRecords();
  }

  bool waiting() const {
    for (const Peripheral::Central& phone : phones_)
      if (radio_->waiting(phone.identifier) > 0) return true;
    return false;
  }

  QString code() {
    settle();
    std::lock_guard guard(lock_);
    return code_;
  }

  const QString nonce_;
  std::array<QString, kTokens> tokens_;
  MemoryBluetooth world_;
  Model model_;
  Pushes pushes_;
  std::shared_ptr<Radio> radio_;
  std::array<Peripheral::Central, kPhones> phones_{Peripheral::Central{QUuid::createUuid(), 20},
                                                   Peripheral::Central{QUuid::createUuid(), 185},
                                                   Peripheral::Central{QUuid::createUuid(), 512}};
  std::array<Frame::Table, kPhones> tables_;  // each phone's reassembly of what it heard
  mutable std::mutex lock_;
  QString code_;
  std::array<bool, kPhones> letIn_{};
  std::atomic<long long> seconds_{0};
  std::uint8_t nextId_ = 1;
  int freshIds_ = 0x100;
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
