/*
 * Scripts the far end of a Discord link, so that a test picks each answer by value. Memory keeps
 * the settings in one map behind a mutex and hands the link a pair of callbacks on it. script()
 * turns a Discord value into the function that gives the fake RPC server its replies to a command.
 * The enums name the outcomes a test can choose at each step of a sign-in.
 */
#pragma once

#include "tests/fakes/fake_discord_rpc.h"
#include "widgets/discord_link.h"

#include <QJsonObject>

#include <map>
#include <mutex>

// What the Discord link's tests script: the data-source settings in memory
// and the Discord application's answers.
namespace DiscordFixture {

using Reply = FakeDiscordRpc::Reply;

// The data-source settings, in memory.
struct Memory {
  mutable std::mutex lock;
  std::map<QString, QString> values;

  // Both callbacks hold a pointer to this Memory, so it must outlive the link that uses them.
  // Reading a key that is not set inserts it with a null string.
  DiscordLink::Settings settings() {
    return {[this](const QString& key) {
              std::lock_guard guard(lock);
              return values[key];
            },
            [this](const QString& key, const QString& value) {
              std::lock_guard guard(lock);
              values[key] = value;
            }};
  }
  QString operator[](const QString& key) const {
    std::lock_guard guard(lock);
    const auto found = values.find(key);
    return found == values.end() ? QString() : found->second;
  }
};

enum class Approval { Quick, Late, Never, Refused, PeerCloses };
enum class Auth { Ok, Silent, Error, NoData, PeerCloses, HugeName };
enum class Room { Lobby, None };
enum class Exchange { Token, NoToken, Failure, Redirect };

struct Discord {
  Approval approval = Approval::Quick;
  Auth auth = Auth::Ok;
  Room room = Room::Lobby;
};

// Every answer carries the nonce "x", whatever nonce the command had. evt is left out unless
// given; the refusals below pass "ERROR".
inline QJsonObject answer(const QString& cmd, const QJsonValue& data, const char* evt = nullptr) {
  QJsonObject message{{"cmd", cmd}, {"data", data}, {"nonce", "x"}};
  if (evt) message["evt"] = evt;
  return message;
}

inline FakeDiscordRpc::Script script(Discord d) {
  // Captured by value, as callers pass temporaries such as script({}).
  return [d](const QJsonObject& command) -> std::vector<Reply> {
    const QString cmd = command["cmd"].toString();
    // Something else first, as Discord sends events at any time.
    const Reply noise{answer("SUBSCRIBE", QJsonObject{})};
    if (cmd == "AUTHORIZE") {
      switch (d.approval) {
        case Approval::Quick: return {noise, {answer(cmd, QJsonObject{{"code", "c0de"}})}};
        case Approval::Late: return {noise, {answer(cmd, QJsonObject{{"code", "c0de"}}), 1.0}};
        case Approval::Never: return {noise};
        case Approval::Refused: return {{answer(cmd, QJsonObject{{"code", 5000}, {"message", "no"}}, "ERROR")}};
        case Approval::PeerCloses: return {{{}, 0.2, true}};
      }
    }
    if (cmd == "AUTHENTICATE") {
      switch (d.auth) {
        case Auth::Ok: return {noise, {answer(cmd, QJsonObject{{"user", QJsonObject{{"username", "ada"}}}})}};
        case Auth::Silent: return {};
        case Auth::Error: return {{answer(cmd, QJsonObject{{"code", 4009}, {"message", "expired"}}, "ERROR")}};
        case Auth::NoData: return {{answer(cmd, QJsonValue())}};
        case Auth::PeerCloses: return {{{}, 0.1, true}};
        case Auth::HugeName:
          // Of these 700000 letters the sign-in test expects 200 as the title.
          return {{answer(cmd, QJsonObject{{"user", QJsonObject{{"username", QString(700000, QLatin1Char('n'))}}}})}};
      }
    }
    // Being in no channel is a normal answer with null data, not an error.
    if (cmd == "GET_SELECTED_VOICE_CHANNEL")
      return {{d.room == Room::Lobby ? answer(cmd, QJsonObject{{"name", "Lobby"}}) : answer(cmd, QJsonValue())}};
    return {};
  };
}

}  // namespace DiscordFixture
