#include "link/radio.h"

#include "language/outside_text.h"
#include "platform/core/own_copy.h"

#include <QJsonDocument>

#include <cmath>

namespace {

QString text(const QJsonObject& message, const char* key, const QString& fallback = {}) {
  const QJsonValue value = message.value(QLatin1String(key));
  return value.isString() ? value.toString() : fallback;
}

// A number, or a string that is a decimal number as a whole; anything else,
// and anything not finite, moves by nothing.
double distance(const QJsonObject& message, const char* key) {
  const QJsonValue value = message.value(QLatin1String(key));
  double d = 0;
  if (value.isDouble()) {
    d = value.toDouble();
  } else if (value.isString()) {
    const QString s = value.toString();
    bool ok = false;
    d = s == s.trimmed() ? s.toDouble(&ok) : 0;
    if (!ok) d = 0;
  }
  return std::isfinite(d) ? d : 0;
}

// Every answer repeats the phone's "id", and "phone" names the phone in the
// stored button model; real phones send short ones, so a longer one is
// malformed rather than something to echo or to keep.
constexpr qsizetype kLongestId = 256;

bool tooLong(const QJsonObject& message, const char* key) {
  const QJsonValue value = message.value(QLatin1String(key));
  return value.isString() && value.toString().toUtf8().size() > kLongestId;
}

bool malformed(const QJsonObject& message) { return tooLong(message, "id") || tooLong(message, "phone"); }

QJsonObject sent(const QString& id, bool ok) {
  return {{QStringLiteral("t"), QStringLiteral("sent")}, {QStringLiteral("id"), id}, {QStringLiteral("ok"), ok}};
}

}  // namespace

void Radio::peripheralDidReceiveWrite(Peripheral& peripheral, const std::vector<Peripheral::WriteRequest>& requests) {
  if (!current(peripheral)) return;
  for (const Peripheral::WriteRequest& request : requests) {
    // The platform reports each write with the phone's current update length.
    if (const auto known = centrals_.find(request.central.identifier); known != centrals_.end())
      known->second = request.central;
    if (request.offset != 0) {
      peripheral.respond(request, Peripheral::Result::invalidOffset);
      continue;
    }
    peripheral.respond(request, Peripheral::Result::success);
    if (request.value) take(*request.value, request.central);
  }
}

void Radio::take(const QByteArray& value, const Central& central) {
  const auto bytes = reassemblies_.push(central.identifier, value, !paired_.count(central.identifier));
  if (!bytes) return;
  const QJsonDocument document = QJsonDocument::fromJson(*bytes);
  if (!document.isObject() || malformed(document.object())) return;
  dispatch(document.object(), central);
}

void Radio::dispatch(const QJsonObject& message, const Central& central) {
  const QString kind = text(message, "t");
  if (kind == QLatin1String("hello")) return hello(message, central);
  if (kind == QLatin1String("pair")) return pair(message, central);
  if (!paired_.count(central.identifier)) return;
  if (kind == QLatin1String("send")) return send(message, central);
  if (kind == QLatin1String("buttons")) return buttons(message, central);
  if (kind == QLatin1String("media")) {
    if (!desk_.media) return;
    const QString cmd = text(message, "cmd", QStringLiteral("toggle"));
    turns_->offer(central.identifier, [media = desk_.media, cmd] { media(cmd); });
    return;
  }
  if (kind == QLatin1String("volume")) {
    if (!desk_.volume) return;
    const QString op = text(message, "op", QStringLiteral("mute"));
    turns_->offer(central.identifier, [volume = desk_.volume, op] { volume(op); });
    return;
  }
  if (kind == QLatin1String("track")) return track(message, central);
  if (kind == QLatin1String("open")) return open(message, central);
}

QString Radio::phoneOf(const QUuid& id) const {
  const auto phone = phoneOf_.find(id);
  return phone == phoneOf_.end() ? QString() : phone->second;
}

void Radio::notePhone(const QJsonObject& message, const Central& central) {
  const QString phone = text(message, "phone").trimmed();
  const QString name = OutsideText::cap(text(message, "name").trimmed());
  if (!phone.isEmpty()) phoneOf_[central.identifier] = phone;
  if (model_.seen) model_.seen(phoneOf(central.identifier), name);
  const QString title = model_.phoneTitle ? model_.phoneTitle() : QString();
  if (!title.isEmpty() && onPhoneChange) onPhoneChange(title);
}

void Radio::answerLater(const QString& id, bool ok, const Central& central) {
  // Back from the main thread: the answer is made and sent on the link's
  // queue, from a copy of the id that shares no buffer with the main thread
  // (Qt's shared buffers are invisible to ThreadSanitizer).
  queue_.async([this, id = ownCopy(id), ok, central] { reply(sent(id, ok), central); });
}

void Radio::act(const QString& id, const Central& central, std::function<bool(Radio& self)> action) {
  const bool waits = turns_->offer(central.identifier, [weak = weak_from_this(), id, central, action] {
    const auto self = weak.lock();
    if (!self) return;
    self->answerLater(id, action(*self), central);
  });
  // A phone whose line is full is answered at once, as a refused action is.
  if (!waits) reply(sent(id, false), central);
}

void Radio::send(const QJsonObject& message, const Central& central) {
  const QString typed = text(message, "text");
  act(text(message, "id"), central, [typed](Radio& self) {
    const bool ok = self.desk_.inject && self.desk_.inject(typed);
    if (!ok && self.offerAccess) self.offerAccess();
    return ok;
  });
}

void Radio::open(const QJsonObject& message, const Central& central) {
  const QString button = text(message, "button");
  const QString phone = phoneOf(central.identifier);
  act(text(message, "id"), central, [button, phone](Radio& self) {
    const bool ok = self.desk_.launch && self.desk_.launch(button, phone);
    if (!ok && button.startsWith(QLatin1String("key:")) && self.offerAccess) self.offerAccess();
    return ok;
  });
}

void Radio::track(const QJsonObject& message, const Central& central) {
  if (!desk_.point) return;
  const double dx = distance(message, "dx"), dy = distance(message, "dy");
  const QString act = text(message, "act", QStringLiteral("move"));
  turns_->offer(central.identifier, [point = desk_.point, dx, dy, act] { point(dx, dy, act); });
}

void Radio::buttons(const QJsonObject& message, const Central& central) {
  notePhone(message, central);
  if (model_.replaceButtons) model_.replaceButtons(message.value(QLatin1String("items")).toArray());
  deliverPrograms(++broadcastToken_);
}
