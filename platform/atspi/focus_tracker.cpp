#include "platform/atspi/focus_tracker.h"

#include "platform/dbus/signal_sink.h"

#include <QDBusMessage>

namespace {

const QString focusedKind = QStringLiteral("focused");

}  // namespace

FocusTracker& FocusTracker::shared() {
  // Never destroyed: the bus may still hold the sink when static objects go.
  static FocusTracker* const tracker = new FocusTracker;
  return *tracker;
}

FocusTracker::FocusTracker() : sink_(new DBusSignalSink([this](const QDBusMessage& m) { received(m); })) {}

bool FocusTracker::watch() {
  const std::optional<int> connection = AtSpi::connection();
  if (!connection) return false;
  if (watched_ == connection) return true;
  // Bus names of an earlier bus may stand for other applications on this one.
  known_.reset();
  watched_ = connection;
  // A registry that refuses leaves the search to do the work, as without events.
  AtSpi::watchStateChanges(focusedKind, sink_, SLOT(received(QDBusMessage)));
  return true;
}

std::optional<FocusTracker::Focus> FocusTracker::focused(const FocusOwner& owner) {
  watch();
  if (!known_) return std::nullopt;
  // Events may arrive during the calls below: each check works on a copy.
  Known known = *known_;
  const auto forget = [&] {
    if (known_ && known_->object == known.object) known_.reset();
    return std::nullopt;
  };
  if (const std::optional<long> pid = owner ? owner() : std::nullopt) {
    if (!known.process) {
      known.process = AtSpi::processOf(known.object.service);
      if (known_ && known_->object == known.object) known_->process = known.process;
    }
    if (known.process != pid) return forget();
  }
  const QList<uint> states = AtSpi::states(known.object);
  if (!AtSpi::has(states, AtSpi::focused)) return forget();
  return Focus{known.object, AtSpi::has(states, AtSpi::editable)};
}

void FocusTracker::remember(const AtSpi::Object& object) {
  if (!known_ || known_->object != object) known_ = Known{object, std::nullopt};
}

void FocusTracker::focusChanged(const AtSpi::Object& object, bool gained) {
  if (gained) remember(object);
  else if (known_ && known_->object == object) known_.reset();
}

std::optional<AtSpi::Object> FocusTracker::known() const {
  if (!known_) return std::nullopt;
  return known_->object;
}

void FocusTracker::received(const QDBusMessage& message) {
  const QList<QVariant> arguments = message.arguments();
  if (arguments.size() < 2 || arguments.constFirst().toString() != focusedKind) return;
  focusChanged({message.service(), message.path()}, arguments.at(1).toInt() != 0);
}
