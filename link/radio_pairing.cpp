/*
 * Decides which phones join the link. A "hello" must bring a token the store knows, a "pair" a
 * code the gate admits; both then go through admitPaired() and end in a welcome, or else in
 * refuse(). A successful pairing stores a new random token and sends it in the "paired" answer,
 * for the phone to show in its later hellos.
 */
#include "link/radio.h"

namespace {

// A missing key or a value that is not a string gives an empty string, not an error.
QString text(const QJsonObject& message, const char* key) {
  return message.value(QLatin1String(key)).toString();
}

}  // namespace

void Radio::renewCode() {
  queue_.async([this] { gate_.renew(); });
}

void Radio::clearPairs() {
  // Phones connected now stay paired until they leave; their next "hello"
  // finds no token.
  queue_.async([this] {
    store_.removeAll();
    gate_.renew();
  });
}

QJsonObject Radio::welcome(const QString& kind) const {
  return {{QStringLiteral("t"), kind},
          {QStringLiteral("name"), name_},
          {QStringLiteral("host"), model_.hostID ? model_.hostID() : QString()}};
}

void Radio::admitPaired(const Central& central) {
  // A repeated hello finds its id already in the set: the manager is told again, but
  // reportPaired() is not called a second time.
  const bool fresh = paired_.insert(central.identifier).second;
  if (manager_) manager_->admit(central.identifier);
  if (fresh) reportPaired();
}

void Radio::hello(const QJsonObject& message, const Central& central) {
  if (!store_.contains(text(message, "token"))) {
    refuse({{QStringLiteral("t"), QStringLiteral("needPair")}}, central);
    return;
  }
  // Comes before the reply, because reply() sizes its chunks by the paired phones only and this
  // one has to be counted.
  admitPaired(central);
  notePhone(message, central);
  // The phone may have lost its pictures; the next delivery sends them all.
  if (model_.forgetIcons) model_.forgetIcons(phoneOf(central.identifier));
  reply(welcome(QStringLiteral("ready")), central);
}

void Radio::pair(const QJsonObject& message, const Central& central) {
  if (!gate_.admits(text(message, "code"))) {
    refuse({{QStringLiteral("t"), QStringLiteral("sent")}, {QStringLiteral("id"), QStringLiteral("pair")},
            {QStringLiteral("ok"), false}},
           central);
    return;
  }
  // 36 characters with hyphens, in capitals; hello() later looks up the same text.
  const QString token = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  store_.add(token);
  notePhone(message, central);
  admitPaired(central);
  QJsonObject answer = welcome(QStringLiteral("paired"));
  answer.insert(QStringLiteral("token"), token);
  reply(answer, central);
}
