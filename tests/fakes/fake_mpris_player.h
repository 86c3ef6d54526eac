#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <semaphore>

class QObject;
class SerialQueue;

// A media player on a D-Bus bus, speaking MPRIS as players do: its Identity,
// its playback status, the track's metadata and position; it records the
// commands it receives. Served on a thread of its own.
class FakeMprisPlayer final {
public:
  struct State {
    QString identity;
    QString status = QStringLiteral("Playing");  // "Playing", "Paused" or "Stopped"
    QString title;
    QStringList artists;
    QString album;
    QString artUrl;
    qlonglong lengthMicros = 0;
    qlonglong positionMicros = 0;
  };

  // `name` follows "org.mpris.MediaPlayer2." in the bus name.
  FakeMprisPlayer(const QString& busAddress, const QString& name, const State& state);
  ~FakeMprisPlayer();
  FakeMprisPlayer(const FakeMprisPlayer&) = delete;
  FakeMprisPlayer& operator=(const FakeMprisPlayer&) = delete;

  // The bus name was taken and the player can be asked.
  bool ready() const { return ready_; }
  // From now on the player answers nothing until it is destroyed.
  void freeze();
  // The player's methods called so far ("Next", "PlayPause" …), in order.
  QStringList calls() const;

  struct Shared;

private:
  std::shared_ptr<Shared> shared_;
  std::unique_ptr<SerialQueue> queue_;
  QString connection_;
  QObject* root_ = nullptr;  // lives on the queue
  std::shared_ptr<std::binary_semaphore> thaw_ = std::make_shared<std::binary_semaphore>(0);
  bool frozen_ = false;
  bool ready_ = false;
};
