#pragma once

#include "link/chunk_queue.h"
#include "link/desk_turns.h"
#include "link/pair_gate.h"
#include "link/pair_store.h"
#include "link/reassemblies.h"
#include "platform/bluez/peripheral.h"
#include "platform/core/serial_queue.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

// The actions phones ask of this computer. Each runs on the main thread, one
// after another: a phone's in the order its messages arrived, the phones in
// turn (DeskTurns). An unset action counts as refused ("send", "open") or
// drops its message ("track", "media", "volume").
struct RadioDesk {
  std::function<bool(const QString& text)> inject;
  std::function<void(double dx, double dy, const QString& act)> point;
  std::function<bool(const QString& item, const QString& phone)> launch;
  std::function<void(const QString& cmd)> media;
  std::function<void(const QString& op)> volume;
};

// What the link tells and asks the button model and the widget book, on the
// link's queue. A phone id of "" stands for the active phone.
struct RadioModel {
  std::function<void(const QString& phone, const QString& name)> seen;
  std::function<QString()> phoneTitle;
  std::function<void(const QJsonArray& items)> replaceButtons;
  std::function<void(const QString& phone)> forgetIcons;
  std::function<QString()> hostID;
  std::function<void(const QString& phone)> revokeLastIcon;
  std::function<QJsonObject(const QString& phone)> orderMessage;
  // The next picture this phone has not received, marked as sent.
  std::function<std::optional<QJsonObject>(const QString& phone)> nextIconMessage;
  std::function<QJsonObject()> widgetsMessage;
};

// What the push tick sends every paired phone, read on the link's queue. An
// unset member sends nothing of its kind; the tick runs all the same.
struct RadioPush {
  std::function<QJsonObject()> stats;
  // The widget kinds on the board, told to the board feed (`note`, which
  // returns at once) before its "board" message is read.
  std::function<std::set<QString>()> placed;
  std::function<void(std::set<QString> kinds)> note;
  std::function<QJsonObject()> board;
  // Absent while no player reports a track.
  std::function<std::optional<QJsonObject>()> media;
  // Hands the widget board the sender of its spectrum levels, once, at the
  // first tick.
  // The board calls the sender on any thread, also after the link is gone.
  using BarsSender = std::function<void(const QJsonObject& message)>;
  std::function<void(BarsSender send)> bars;
  // Seconds from the end of one tick to the start of the next.
  double period = 2.0;
};

// The Bluetooth link: publishes the service, pairs phones, takes their
// messages apart and answers them, and sends the button grid with its
// pictures. Everything it owns is touched on its queue "zantovel.bluetooth"
// only. Hold it in a shared_ptr: its hops to the main thread hold it without
// owning it.
class Radio final : public Peripheral::Delegate, public std::enable_shared_from_this<Radio> {
public:
  using Central = Peripheral::Central;

  Radio(PairStore store, QString name, PeripheralFactory peripherals, RadioModel model = {}, RadioDesk desk = {},
        RadioPush push = {});
  ~Radio() override;
  Radio(const Radio&) = delete;
  Radio& operator=(const Radio&) = delete;

  // Set by the app shell before start() and never again. Called on the link's
  // queue, except the first code report, which start() makes on its caller's
  // thread.
  std::function<void(const QString& code)> onCodeChange;
  std::function<void(int count)> onClientsChange;
  // How many of the connected phones are paired: the ones a board is pushed to.
  std::function<void(int count)> onPairedChange;
  std::function<void(const QString& title)> onPhoneChange;
  std::function<void(const QString& word)> onStatus;  // "an", "aus", "fehler", "sichtbar"
  // Offers the input permission after a refusal; called on the main thread.
  std::function<void()> offerAccess;
  // The monotonic clock of the pause after a round of wrong codes; tests set
  // their own before start().
  std::function<std::chrono::steady_clock::time_point()> clock = [] { return std::chrono::steady_clock::now(); };

  // Main thread, once.
  void start();
  // Any thread; the work happens on the link's queue.
  void wake();
  void renewCode();
  void clearPairs();
  void broadcastPrograms();
  void broadcastWidgets();

  SerialQueue& queue() { return queue_; }
  // What waits to go out; read on the link's queue only (tests and the fuzz
  // target check its bounds).
  const ChunkQueue& pending() const { return pending_; }
  // The phones' part messages, likewise.
  const Reassemblies& reassemblies() const { return reassemblies_; }
  // How many actions wait for a phone; any thread.
  std::size_t waiting(const QUuid& phone) const { return turns_->waiting(phone); }
  // Smaller bounds for the part messages, for tests and the fuzz target;
  // before any phone writes.
  void limitHeld(qsizetype all, qsizetype perPhone);

  // Peripheral::Delegate, on the link's queue.
  void peripheralDidUpdateState(Peripheral& peripheral) override;
  void peripheralDidAddService(Peripheral& peripheral, const Peripheral::Service& service, bool failed) override;
  void peripheralDidStartAdvertising(Peripheral& peripheral, bool failed) override;
  void peripheralCentralDidSubscribe(Peripheral& peripheral, const Central& central,
                                     const QUuid& characteristic) override;
  void peripheralCentralDidUnsubscribe(Peripheral& peripheral, const Central& central,
                                       const QUuid& characteristic) override;
  void peripheralDidReceiveWrite(Peripheral& peripheral, const std::vector<Peripheral::WriteRequest>& requests) override;
  void peripheralIsReadyToUpdateSubscribers(Peripheral& peripheral) override;
  void peripheralCentralDidDisconnect(Peripheral& peripheral, const Central& central) override;

private:
  bool current(const Peripheral& peripheral) const { return &peripheral == manager_.get(); }
  void status(const QString& word);
  void reportClients();
  void reportPaired();
  void admitPaired(const Central& central);
  // Drops everything known of a phone; true when it was subscribed.
  bool forget(const QUuid& id);

  // Pairing.
  void hello(const QJsonObject& message, const Central& central);
  void pair(const QJsonObject& message, const Central& central);
  QJsonObject welcome(const QString& kind) const;

  // Dispatch.
  void take(const QByteArray& value, const Central& central);
  void dispatch(const QJsonObject& message, const Central& central);
  void notePhone(const QJsonObject& message, const Central& central);
  void send(const QJsonObject& message, const Central& central);
  void open(const QJsonObject& message, const Central& central);
  void buttons(const QJsonObject& message, const Central& central);
  void track(const QJsonObject& message, const Central& central);
  // Queues a "send" or "open" for the main thread; its answer, or a refusal
  // at once when the phone's line is full.
  void act(const QString& id, const Central& central, std::function<bool(Radio& self)> action);
  void answerLater(const QString& id, bool ok, const Central& central);
  QString phoneOf(const QUuid& id) const;

  // The outgoing queue.
  void reply(const QJsonObject& message, const std::optional<Central>& central);
  void reply(const QJsonObject& message, const std::optional<Central>& central, ChunkQueue::Kind kind);
  // "needPair" or a wrong code's answer: to a phone that has not paired, one
  // at a time.
  void refuse(const QJsonObject& answer, const Central& central);
  // The payload for the paired phones, and for one phone alone.
  int chunkSize() const;
  int chunkSize(const QUuid& phone) const;
  void flush();

  // Program delivery.
  void deliverPrograms(int generation);
  void deliverIcon(int generation);
  std::vector<Central> pairedCentrals() const;

  // The push tick.
  void pushStats();
  RadioPush::BarsSender barsSender() const;
  // How the spectrum sender reaches the link: cleared first in ~Radio, so a
  // sender called later does nothing. Not a weak_from_this(): the first tick
  // can run before make_shared has returned.
  struct Back {
    std::mutex lock;
    Radio* radio = nullptr;
  };

  // Fixed at construction.
  PairStore store_;
  const QString name_;
  const PeripheralFactory peripherals_;
  const RadioModel model_;
  const RadioDesk desk_;
  const RadioPush push_;
  const std::shared_ptr<Back> back_;
  const std::shared_ptr<DeskTurns> turns_;

  // Owned by the link's queue.
  bool barsHanded_ = false;  // the board keeps the spectrum sender for the run
  std::unique_ptr<Peripheral> manager_;
  bool notifyChar_ = false;  // the notify characteristic is published
  std::vector<QUuid> subscribed_;
  std::map<QUuid, Central> centrals_;
  PairGate gate_;
  Reassemblies reassemblies_;
  std::uint8_t nextID_ = 1;
  ChunkQueue pending_;
  std::map<QUuid, QString> phoneOf_;
  std::set<QUuid> paired_;
  int broadcastToken_ = 0;

  // Last, so that it stops before anything its tasks use goes away.
  SerialQueue queue_{QStringLiteral("zantovel.bluetooth")};
};
