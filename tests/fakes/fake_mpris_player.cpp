/*
 * Puts a media player on a D-Bus bus through two adaptors on one object, one for each MPRIS
 * interface. The adaptors answer from Shared: properties read the state given at construction, and
 * method calls are appended to a list that the test reads from its own thread under the same
 * mutex. The connection and the object are set up and taken down on the queue, and blocking that
 * queue is what makes the player fall silent.
 */
#include "tests/fakes/fake_mpris_player.h"

#include "platform/core/serial_queue.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QVariantMap>

#include <atomic>
#include <mutex>

struct FakeMprisPlayer::Shared {
  mutable std::mutex lock;
  State state;
  QStringList calls;

  // Returns a copy, so the caller can go on using it after the lock is released.
  State read() const {
    std::lock_guard guard(lock);
    return state;
  }
  void record(const QString& call) {
    std::lock_guard guard(lock);
    calls << call;
  }
};

namespace {

using Shared = FakeMprisPlayer::Shared;

class RootAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(QString Identity READ identity)
  Q_PROPERTY(bool CanQuit READ no)
  Q_PROPERTY(bool CanRaise READ no)
  Q_PROPERTY(bool HasTrackList READ no)

public:
  RootAdaptor(QObject* parent, std::shared_ptr<Shared> shared) : QDBusAbstractAdaptor(parent), shared_(std::move(shared)) {}
  QString identity() const { return shared_->read().identity; }
  // Backs all three capability properties of this interface.
  bool no() const { return false; }

public slots:
  void Raise() { shared_->record(QStringLiteral("Raise")); }
  void Quit() { shared_->record(QStringLiteral("Quit")); }

private:
  std::shared_ptr<Shared> shared_;
};

class PlayerAdaptor final : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ status)
  Q_PROPERTY(QVariantMap Metadata READ metadata)
  Q_PROPERTY(qlonglong Position READ position)
  Q_PROPERTY(double Rate READ rate)
  Q_PROPERTY(double Volume READ rate)
  Q_PROPERTY(bool CanGoNext READ yes)
  Q_PROPERTY(bool CanGoPrevious READ yes)
  Q_PROPERTY(bool CanPlay READ yes)
  Q_PROPERTY(bool CanPause READ yes)
  Q_PROPERTY(bool CanSeek READ yes)
  Q_PROPERTY(bool CanControl READ yes)

public:
  PlayerAdaptor(QObject* parent, std::shared_ptr<Shared> shared) : QDBusAbstractAdaptor(parent), shared_(std::move(shared)) {}
  QString status() const { return shared_->read().status; }
  qlonglong position() const { return shared_->read().positionMicros; }
  // Also read for Volume, so both properties report 1.0.
  double rate() const { return 1.0; }
  bool yes() const { return true; }
  QVariantMap metadata() const {
    // One snapshot serves the whole map, taking the lock once rather than for each field.
    const FakeMprisPlayer::State s = shared_->read();
    QVariantMap meta;
    if (!s.title.isEmpty()) meta.insert(QStringLiteral("xesam:title"), s.title);
    if (!s.artists.isEmpty()) meta.insert(QStringLiteral("xesam:artist"), s.artists);
    if (!s.album.isEmpty()) meta.insert(QStringLiteral("xesam:album"), s.album);
    if (!s.artUrl.isEmpty()) meta.insert(QStringLiteral("mpris:artUrl"), s.artUrl);
    // Unset fields are left out rather than sent empty; a length of 0 gives no "mpris:length" at
    // all.
    if (s.lengthMicros > 0) meta.insert(QStringLiteral("mpris:length"), s.lengthMicros);
    return meta;
  }

public slots:
  void Next() { shared_->record(QStringLiteral("Next")); }
  void Previous() { shared_->record(QStringLiteral("Previous")); }
  void PlayPause() { shared_->record(QStringLiteral("PlayPause")); }
  void Play() { shared_->record(QStringLiteral("Play")); }
  void Pause() { shared_->record(QStringLiteral("Pause")); }
  void Stop() { shared_->record(QStringLiteral("Stop")); }

private:
  std::shared_ptr<Shared> shared_;
};

// connectToBus returns the existing connection when a name is already in use, so each player needs
// its own: "fake mpris player 1", then 2. The counter is atomic because players may be made on
// different threads.
QString nextConnectionName() {
  static std::atomic<int> counter{0};
  return QStringLiteral("fake mpris player %1").arg(++counter);
}

}  // namespace

FakeMprisPlayer::FakeMprisPlayer(const QString& busAddress, const QString& name, const State& state)
    : shared_(std::make_shared<Shared>()),
      queue_(std::make_unique<SerialQueue>(QStringLiteral("fake.mpris"))),
      connection_(nextConnectionName()) {
  shared_->state = state;
  ready_ = queue_->sync([&] {
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, connection_);
    // root_ is still null here, which the destructor's delete accepts.
    if (!bus.isConnected()) return false;
    root_ = new QObject(queue_->context());
    // Qt exports the adaptors that are children of the registered object, so both must exist
    // before registerObject. They are deleted along with root_.
    new RootAdaptor(root_, shared_);
    new PlayerAdaptor(root_, shared_);
    // The name is claimed last, when the object can already answer.
    return bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), root_) &&
           bus.registerService(QStringLiteral("org.mpris.MediaPlayer2.") + name);
  });
}

FakeMprisPlayer::~FakeMprisPlayer() {
  // A frozen queue is blocked in acquire(); without this release the sync below would wait
  // forever.
  if (frozen_) thaw_->release();
  queue_->sync([&] {
    QDBusConnection::disconnectFromBus(connection_);
    delete root_;
  });
}

void FakeMprisPlayer::freeze() {
  frozen_ = true;
  // Occupies the queue until the destructor releases the semaphore, so work queued behind it
  // waits. The lambda holds its own reference to the semaphore.
  queue_->async([thaw = thaw_] { thaw->acquire(); });
}

QStringList FakeMprisPlayer::calls() const {
  std::lock_guard guard(shared_->lock);
  return shared_->calls;
}

#include "fake_mpris_player.moc"
