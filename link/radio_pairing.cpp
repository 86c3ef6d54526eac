#include "link/radio.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

// Wrong codes in a row, over all phones, that a code survives.
constexpr int kStrikes = 7;
// After each round of eight wrong codes no code is compared for a while, so
// that guessing six digits takes months instead of hours: the first pause, and
// the longest one the doubling reaches.
constexpr std::chrono::seconds kFirstPause{10};
constexpr std::chrono::seconds kLongestPause{300};

QString text(const QJsonObject& message, const char* key) {
  return message.value(QLatin1String(key)).toString();
}

}  // namespace

QString Radio::drawCode() {
  const quint32 number = QRandomGenerator::system()->bounded(1000000u);
  return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

void Radio::newCode() {
  code_ = drawCode();
  if (onCodeChange) onCodeChange(code_);
}

void Radio::endPause() {
  rounds_ = 0;
  pauseEnds_.reset();
}

bool Radio::pausing() {
  if (pauseEnds_ && clock() >= *pauseEnds_) pauseEnds_.reset();
  return pauseEnds_.has_value();
}

void Radio::renewCode() {
  queue_.async([this] {
    strikes_ = 0;
    endPause();
    newCode();
  });
}

void Radio::clearPairs() {
  // Phones connected now stay paired until they leave; their next "hello"
  // finds no token.
  queue_.async([this] {
    store_.removeAll();
    strikes_ = 0;
    endPause();
    newCode();
  });
}

QJsonObject Radio::welcome(const QString& kind) const {
  return {{QStringLiteral("t"), kind},
          {QStringLiteral("name"), name_},
          {QStringLiteral("host"), model_.hostID ? model_.hostID() : QString()}};
}

void Radio::hello(const QJsonObject& message, const Central& central) {
  if (!store_.contains(text(message, "token"))) {
    refuse({{QStringLiteral("t"), QStringLiteral("needPair")}}, central);
    return;
  }
  paired_.insert(central.identifier);
  if (manager_) manager_->admit(central.identifier);
  notePhone(message, central);
  // The phone may have lost its pictures; the next delivery sends them all.
  if (model_.forgetIcons) model_.forgetIcons(phoneOf(central.identifier));
  reply(welcome(QStringLiteral("ready")), central);
}

void Radio::pair(const QJsonObject& message, const Central& central) {
  static const QString blanks = QStringLiteral(" \t\r\n");
  QString given = text(message, "code");
  qsizetype from = 0, to = given.size();
  while (from < to && blanks.contains(given[from])) ++from;
  while (to > from && blanks.contains(given[to - 1])) --to;
  given = given.mid(from, to - from);

  // During a pause every code counts as wrong, and none as a strike.
  const bool paused = pausing();
  if (paused || given != code_) {
    if (!paused && ++strikes_ > kStrikes) {
      strikes_ = 0;
      newCode();
      const auto pause = kFirstPause * (1 << std::min(rounds_, 5));
      pauseEnds_ = clock() + std::min<std::chrono::steady_clock::duration>(pause, kLongestPause);
      ++rounds_;
    }
    refuse({{QStringLiteral("t"), QStringLiteral("sent")}, {QStringLiteral("id"), QStringLiteral("pair")},
            {QStringLiteral("ok"), false}},
           central);
    return;
  }
  const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  store_.add(token);
  strikes_ = 0;
  endPause();
  notePhone(message, central);
  paired_.insert(central.identifier);
  if (manager_) manager_->admit(central.identifier);
  QJsonObject answer = welcome(QStringLiteral("paired"));
  answer.insert(QStringLiteral("token"), token);
  reply(answer, central);
}
