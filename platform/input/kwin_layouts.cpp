/*
 * Follows KWin's layout in use through two cached values, the list of short names and the index
 * into it. inUse() asks over D-Bus for whichever is missing, and received() keeps them current:
 * layoutChanged replaces the index, layoutListChanged drops both. Once both are known, further
 * calls need no round trip until the list changes.
 */
#include "platform/input/kwin_layouts.h"

#include "platform/dbus/signal_sink.h"
#include "platform/dbus/wait.h"

#include <QDBusArgument>
#include <QDBusMessage>

namespace {

const QString service = QStringLiteral("org.kde.keyboard");
const QString path = QStringLiteral("/Layouts");
const QString interface = QStringLiteral("org.kde.KeyboardLayouts");
const QString changed = QStringLiteral("layoutChanged");
const QString listChanged = QStringLiteral("layoutListChanged");

std::optional<QVariant> ask(const QDBusConnection& bus, const QString& method, int waitMs) {
  const QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  const std::optional<QDBusMessage> reply = DbusWait::answer(bus, call, waitMs);
  if (!reply || reply->type() != QDBusMessage::ReplyMessage || reply->arguments().isEmpty()) return std::nullopt;
  return reply->arguments().constFirst();
}

// getLayoutsList's a(sss): the short (XKB) name, the user's label and the
// long name of each layout; the short names in KWin's order.
std::optional<QStringList> layoutsOf(const QVariant& value) {
  // A compound D-Bus value arrives still packed in a QDBusArgument. Its signature is checked
  // before the reads below, which rely on exactly three strings per entry.
  if (!value.canConvert<QDBusArgument>()) return std::nullopt;
  const QDBusArgument list = value.value<QDBusArgument>();
  if (list.currentSignature() != QLatin1String("a(sss)")) return std::nullopt;
  QStringList layouts;
  list.beginArray();
  while (!list.atEnd()) {
    QString name, label, description;
    list.beginStructure();
    list >> name >> label >> description;
    list.endStructure();
    layouts << name;
  }
  list.endArray();
  return layouts;
}

}  // namespace

// The sink's callback holds this object's address, so the object must stay where it was built.
KwinLayouts::KwinLayouts(QDBusConnection bus, int waitMs)
    : bus_(std::move(bus)), waitMs_(waitMs),
      sink_(std::make_unique<DBusSignalSink>([this](const QDBusMessage& m) { received(m); })) {
  for (const QString& signal : {changed, listChanged})
    bus_.connect(service, path, interface, signal, sink_.get(), SLOT(received(QDBusMessage)));
}

// Deleting the sink drops any signal still queued for it.
KwinLayouts::~KwinLayouts() {
  for (const QString& signal : {changed, listChanged})
    bus_.disconnect(service, path, interface, signal, sink_.get(), SLOT(received(QDBusMessage)));
}

void KwinLayouts::received(const QDBusMessage& signal) {
  if (signal.member() == listChanged) {
    // The old index counts into the old list: 1 may mean "de" before the change and "fr" after it.
    layouts_.reset();
    index_.reset();
  } else if (const QVariantList args = signal.arguments(); !args.isEmpty()) {
    index_ = args.constFirst().toUInt();
  }
}

std::optional<KwinLayouts::InUse> KwinLayouts::inUse() {
  if (!layouts_) {
    const std::optional<QVariant> list = ask(bus_, QStringLiteral("getLayoutsList"), waitMs_);
    // A failed answer is not remembered, so the next call asks again.
    layouts_ = list ? layoutsOf(*list) : std::nullopt;
    if (!layouts_) return std::nullopt;
    // A signal may have set the index before the list was known; asking anew matches it to the
    // list just read.
    index_.reset();
  }
  if (!index_) {
    const std::optional<QVariant> index = ask(bus_, QStringLiteral("getLayout"), waitMs_);
    if (!index) return std::nullopt;
    index_ = index->toUInt();
  }
  // With two names an index of 2 gives nothing instead of reading past the end.
  if (*index_ >= unsigned(layouts_->size())) return std::nullopt;
  return InUse{*index_, layouts_->at(*index_)};
}

KwinLayouts& KwinLayouts::session() {
  // Never destroyed: the bus and the sink must outlive every caller, also at exit.
  static KwinLayouts* const layouts = new KwinLayouts(QDBusConnection::sessionBus());
  return *layouts;
}
