#pragma once

#include "platform/core/serial_queue.h"

#include <QString>
#include <QtGlobal>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class QJsonObject;
class WebSocket;

// The Discord widget's source: finds the Discord application's local RPC
// socket, signs in with the user's own Discord application (client id and
// secret from the data-source settings; the access token it obtains is kept
// there too) and asks for the selected voice channel. Refreshes run one after
// another on the queue "zantovel.discord"; snap() never waits for them.
class DiscordLink final {
public:
  // Where the client id, secret and token are read and written.
  struct Settings {
    std::function<QString(const QString& key)> read;
    std::function<void(const QString& key, const QString& value)> write;

    // The program's data-source settings.
    static Settings system();
  };

  // Ports, origin and time limits; only tests change them.
  struct Limits {
    std::vector<quint16> ports = {6463, 6464, 6465, 6466, 6467, 6468, 6469, 6470, 6471, 6472};
    // The Discord service's web origin: the sockets' Origin and the token endpoint's host.
    QString origin = QStringLiteral("https://discord.com");
    double perPort = 1.2;  // connection, handshake and the pong of one ping
    double send = 2;
    double authorize = 80;  // the user approves in the Discord application meanwhile
    double authenticate = 8;
    double channel = 6;
    double exchange = 12;
    qsizetype exchangeBytes = 64 * 1024;
  };

  // The process-wide instance on Settings::system(); never destroyed, since
  // a refresh may still wait when the program ends.
  static DiscordLink& shared();

  explicit DiscordLink(Settings settings);
  DiscordLink(Settings settings, Limits limits);
  ~DiscordLink();
  DiscordLink(const DiscordLink&) = delete;
  DiscordLink& operator=(const DiscordLink&) = delete;

  // Any thread; returns at once. Queues a refresh unless one already waits
  // behind the running one (a waiting refresh reads the settings when it starts).
  void kick();
  // The last finished refresh: {"title", "detail", "missing": ""}, or empty
  // while both are empty. Copies under a small lock of its own; any thread.
  std::map<QString, QString> snap() const;

  SerialQueue& queue() { return queue_; }

private:
  struct Shown {
    QString title;
    QString detail;
  };

  void refresh();
  std::optional<Shown> signIn(WebSocket& socket, const QString& id, const QString& secret);
  std::unique_ptr<WebSocket> connect(const QString& id);
  std::optional<QJsonObject> command(WebSocket& socket, const QJsonObject& payload, const QString& cmd,
                                     double seconds);
  std::optional<QString> exchange(const QString& code, const QString& id, const QString& secret);
  void store(const Shown& shown);

  const Settings settings_;
  const Limits limits_;
  std::atomic<bool> waiting_{false};
  mutable std::mutex lock_;
  Shown shown_;  // under lock_

  // Last, so that it stops before anything its tasks use goes away.
  SerialQueue queue_{QStringLiteral("zantovel.discord")};
};
