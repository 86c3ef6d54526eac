/*
 * A test bed for the Radio link: phones are scripted over an in-memory Bluetooth world, and fakes
 * stand in for the button model and the desk and record what the link asks of them. make() builds
 * the world and the radio and wires the callbacks into Reports; a test then speaks through say()
 * and reads the answers through heard() and kinds(). State is split by thread: FakeModel belongs
 * to the link's queue, FakeDesk to the main thread, and Reports sits behind a lock. A test must
 * therefore wait with settle(), drainMain() or spinUntil before it reads what a message has
 * caused.
 */
#pragma once

#include "link/frame.h"
#include "link/radio.h"
#include "platform/core/files.h"
#include "platform/core/main_queue.h"
#include "tests/fakes/memory_bluetooth.h"
#include "tests/link/data_home.h"
#include "tests/support/spin.h"

#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <mutex>

// The button model and widget book as the link sees them; touched on the
// link's queue only, read by tests through Radio::queue().sync.
struct FakeModel {
  std::vector<std::pair<QString, QString>> seen;
  std::vector<QJsonArray> replaced;
  std::vector<QString> forgotten, revoked;
  int orders = 0;
  QString title;
  std::map<QString, std::deque<QJsonObject>> pictures;  // per phone id, still to send
  std::map<QString, QJsonObject> lastSent;
  std::vector<QString> given;  // the "n" of each picture handed out
  QJsonObject widgets{{QStringLiteral("t"), QStringLiteral("widgets")}};
  int widgetsAsked = 0;

  // The hooks capture `this`, so the model must stay alive and in place for as long as a radio can
  // call them.
  RadioModel hooks() {
    RadioModel m;
    m.seen = [this](const QString& phone, const QString& name) { seen.emplace_back(phone, name); };
    m.phoneTitle = [this] { return title; };
    m.replaceButtons = [this](const QJsonArray& items) { replaced.push_back(items); };
    m.forgetIcons = [this](const QString& phone) { forgotten.push_back(phone); };
    m.hostID = [] { return QStringLiteral("HOST-1"); };
    // Takes back the last nextIconMessage: the picture returns to the front of the phone's queue
    // and is handed out next. As it also leaves lastSent, a second revoke with no picture sent in
    // between is recorded but puts nothing back.
    m.revokeLastIcon = [this](const QString& phone) {
      revoked.push_back(phone);
      const auto last = lastSent.find(phone);
      if (last == lastSent.end()) return;
      pictures[phone].push_front(last->second);
      lastSent.erase(last);
    };
    m.orderMessage = [this](const QString& phone) {
      ++orders;
      return QJsonObject{{QStringLiteral("t"), QStringLiteral("programs")}, {QStringLiteral("for"), phone}};
    };
    // An unknown phone gets an empty queue from operator[] and so nullopt. The front is copied to
    // lastSent before pop_front, which ends the original.
    m.nextIconMessage = [this](const QString& phone) -> std::optional<QJsonObject> {
      auto& left = pictures[phone];
      if (left.empty()) return std::nullopt;
      lastSent[phone] = left.front();
      left.pop_front();
      given.push_back(lastSent[phone].value(QStringLiteral("n")).toString());
      return lastSent[phone];
    };
    // Numbers the message only if the test has put an "n" into `widgets`: the copies then carry 1,
    // 2, 3 and so on. Without it widgetsAsked stays 0.
    m.widgetsMessage = [this] {
      QJsonObject message = widgets;
      if (message.contains(QStringLiteral("n"))) message.insert(QStringLiteral("n"), ++widgetsAsked);
      return message;
    };
    return m;
  }
};

// The actions on this computer; main thread only.
struct FakeDesk {
  std::vector<QString> typed;
  std::vector<std::tuple<double, double, QString>> points;
  std::vector<std::pair<QString, QString>> launches;
  std::vector<QString> media, volume;
  std::vector<QString> order;  // "typed …" and "launched …", as they ran
  // Read at each call, so a test can let an action fail or work again midway.
  bool typingWorks = true, launchWorks = true;

  RadioDesk hooks() {
    RadioDesk d;
    d.inject = [this](const QString& text) {
      typed.push_back(text);
      order.push_back(QStringLiteral("typed ") + text);
      return typingWorks;
    };
    d.point = [this](double dx, double dy, const QString& act) { points.emplace_back(dx, dy, act); };
    d.media = [this](const QString& cmd) { media.push_back(cmd); };
    d.volume = [this](const QString& op) { volume.push_back(op); };
    d.launch = [this](const QString& item, const QString& phone) {
      launches.emplace_back(item, phone);
      order.push_back(QStringLiteral("launched ") + item);
      return launchWorks;
    };
    return d;
  }
};

// What the link reports to the app shell, from its queue and the main thread.
struct Reports {
  mutable std::mutex lock;
  std::vector<QString> codes, words, titles;
  std::vector<int> clients, paired;

  // Picks the list by member pointer and returns a copy made under the lock, so the caller can
  // walk it while the link goes on adding.
  template <class T>
  std::vector<T> get(const std::vector<T> Reports::*field) const {
    std::lock_guard guard(lock);
    return this->*field;
  }
};

class RadioTest : public testing::Test {
protected:
  using Central = Peripheral::Central;

  void SetUp() override { make(); }

  // Called again within a test it plays a restart: radio and world are new, while the data home,
  // the model and the reports stay and keep what they hold.
  void make(MemoryBluetooth::State initial = MemoryBluetooth::State::poweredOn) {
    radio.reset();
    world = std::make_unique<MemoryBluetooth>(initial);
    radio = std::make_shared<Radio>(PairStore(), QStringLiteral("Desk"), world->factory(), model.hooks(), desk.hooks(), push);
    radio->onCodeChange = [this](const QString& code) { add(&Reports::codes, code); };
    radio->onClientsChange = [this](int count) { add(&Reports::clients, count); };
    radio->onPairedChange = [this](int count) { add(&Reports::paired, count); };
    radio->onPhoneChange = [this](const QString& title) { add(&Reports::titles, title); };
    radio->onStatus = [this](const QString& word) { add(&Reports::words, word); };
    radio->offerAccess = [this] { ++offers; };
    // Time stands still unless a test moves clockMs, so pauses can be checked to the millisecond.
    radio->clock = [this] { return std::chrono::steady_clock::time_point(std::chrono::milliseconds(clockMs.load())); };
    radio->start();
    // With any other first state make() returns right after start(), and the test must wait for
    // what it expects.
    if (initial == MemoryBluetooth::State::poweredOn) waitFor(QStringLiteral("sichtbar"));
  }

  void TearDown() override { radio.reset(); }

  template <class T>
  void add(std::vector<T> Reports::*field, const T& value) {
    std::lock_guard guard(reports.lock);
    (reports.*field).push_back(value);
  }

  // Counts from the start of the test, not from the call: `times` = 2 waits for the second report
  // overall. A failed ASSERT leaves only this helper, not the test that called it.
  void waitFor(const QString& word, int times = 1) {
    ASSERT_TRUE(spinUntil([&] {
      const auto words = reports.get(&Reports::words);
      return std::count(words.begin(), words.end(), word) >= times;
    }));
  }

  // Everything scripted so far has reached the link.
  void settle() {
    radio->queue().sync([] {});
  }

  // Every hop to the main thread queued so far has run.
  void drainMain() {
    bool done = false;
    Main::async([&] { done = true; });
    ASSERT_TRUE(spinUntil([&] { return done; }));
  }

  // Every action waiting for the main thread has run: they take turns, one
  // main-thread task each.
  void drainActions(const Central& phone) {
    while (radio->waiting(phone.identifier) > 0) drainMain();
    drainMain();
  }

  template <class F>
  auto onLink(F&& fn) {
    return radio->queue().sync(std::forward<F>(fn));
  }

  // The newest code, so after a renewal the new one. Needs at least one report.
  QString code() const { return reports.get(&Reports::codes).back(); }

  static QJsonObject msg(std::initializer_list<std::pair<QString, QJsonValue>> fields) {
    QJsonObject o;
    for (const auto& [k, v] : fields) o.insert(k, v);
    return o;
  }

  // Once this returns, the link has taken the message in. Answers that depend on a main-thread
  // action may still be on their way and need spinUntil.
  void say(const Central& phone, const QJsonObject& message, int size = 100) {
    world->send(phone, message, nextId_++, size);
    settle();
  }

  std::vector<QJsonObject> heard(const Central& phone) const { return world->messagesFor(phone.identifier); }
  std::vector<QString> kinds(const Central& phone) const { return world->kindsFor(phone.identifier); }

  void waitForMessages(const Central& phone, std::size_t count) {
    ASSERT_TRUE(spinUntil([&] { return heard(phone).size() >= count; })) << heard(phone).size();
  }

  // Subscribes and pairs with the code; returns the token.
  QString pairPhone(const Central& phone, const QString& phoneId = {}) {
    // Takes the last answer for the pairing's, which fits only while no pushes are ticking; the
    // push tests have their own helpers.
    world->subscribe(phone);
    say(phone, msg({{"t", "pair"}, {"code", code()}, {"phone", phoneId}, {"name", "Anna"}}));
    const auto answers = heard(phone);
    // EXPECT and an early return, as ASSERT cannot be used in a function that returns a value.
    EXPECT_FALSE(answers.empty());
    if (answers.empty()) return {};
    EXPECT_EQ(answers.back().value("t"), QStringLiteral("paired"));
    return answers.back().value("token").toString();
  }

  // The order of the members matters: they are destroyed from the last to the first, so the radio
  // goes before the world, the reports, the desk and the model that its hooks and callbacks point
  // into.
  DataHome home;
  FakeModel model;
  FakeDesk desk;
  RadioPush push;  // set before make()
  Reports reports;
  int offers = 0;  // main thread
  std::atomic<std::int64_t> clockMs{0};  // the link's clock, moved by the test
  std::unique_ptr<MemoryBluetooth> world;
  std::shared_ptr<Radio> radio;
  Central a{QUuid::createUuid(), 182};
  Central b{QUuid::createUuid(), 182};

private:
  std::uint8_t nextId_ = 1;
};
