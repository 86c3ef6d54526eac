/*
 * Finds the XKB names that the desktop's keymap is built from. active() picks the source by
 * desktop: GNOME's input sources, or KDE's kxkbrc read together with KWin's answer, and failing
 * those the system's settings from localed and then /etc/default/keyboard. Parsers that find no
 * layout return nothing, and that is what moves the search on to the next source. KWin's group
 * index selects the entry in the comma lists, and KWin's own layout name wins where the two
 * disagree.
 */
#include "platform/input/keyboard_layout.h"

#include "platform/dbus/values.h"
#include "platform/dbus/wait.h"
#include "platform/core/files.h"
#include "platform/core/xdg.h"
#include "platform/input/gnome_settings.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// localed answers at once; a system bus that hangs must not hold typing.
constexpr int localedAnswerMs = 500;

// "us, de" at index 1 gives "de"; an index past the end gives an empty string, not an error.
QString entryOf(const QString& list, unsigned index = 0) { return list.section(u',', int(index), int(index)).trimmed(); }

// KWin's word for its group in use over the lists it was built from.
KeyboardLayout inUse(KeyboardLayout listed, const std::optional<KwinLayouts::InUse>& kwin) {
  // The listed variant belongs to the listed layout, so it goes with it: "us" with "dvorak"
  // becomes "fr" without a variant when KWin says "fr". Model and options are kept.
  if (kwin && listed.layout != kwin->layout) {
    listed.layout = kwin->layout;
    listed.variant.clear();
  }
  return listed;
}

std::optional<KeyboardLayout> fromLocaled(unsigned index) {
  QDBusMessage get = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.locale1"), QStringLiteral("/org/freedesktop/locale1"),
      QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"));
  get << QStringLiteral("org.freedesktop.locale1");
  // Served like the portal's own calls that follow it in the same piece, so
  // that our clipboard and windows stay answered meanwhile.
  const std::optional<QDBusMessage> reply = DbusWait::answer(QDBusConnection::systemBus(), get, localedAnswerMs);
  // A timeout, an error reply and an empty reply all end the same way, so that systemLayout goes
  // on to the file.
  if (!reply || reply->type() != QDBusMessage::ReplyMessage || reply->arguments().isEmpty()) return std::nullopt;
  const QVariantMap values = DbusValues::map(reply->arguments().constFirst());
  const QString layouts = values.value(QStringLiteral("X11Layout")).toString();
  if (layouts.isEmpty()) return std::nullopt;
  return KeyboardLayout::fromSystemLists(values.value(QStringLiteral("X11Model")).toString(), layouts,
                                         values.value(QStringLiteral("X11Variant")).toString(),
                                         values.value(QStringLiteral("X11Options")).toString(), index);
}

// Always gives a layout: localed first, then the file, then empty names. The index reaches
// localed's lists alone; the file is read at its first entry.
KeyboardLayout systemLayout(unsigned index = 0) {
  if (const std::optional<KeyboardLayout> layout = fromLocaled(index)) return *layout;
  if (const std::optional<QByteArray> file = Files::read(QStringLiteral("/etc/default/keyboard")))
    if (const std::optional<KeyboardLayout> layout = KeyboardLayout::fromDefaultFile(*file)) return *layout;
  // Empty names are XKB's own defaults.
  return {};
}

}  // namespace

KeyboardLayout KeyboardLayout::active() {
  // A GNOME session without an XKB source falls through to the system's layout at the end, while
  // the KDE branch returns from within.
  if (Xdg::currentDesktopIs(QStringLiteral("GNOME"), Qt::CaseInsensitive)) {
    const GnomeSettings::InputSources sources = GnomeSettings::inputSources();
    if (const std::optional<KeyboardLayout> layout = fromInputSources(sources.sources, sources.recent, sources.options))
      return *layout;
  } else if (Xdg::currentDesktopIs(QStringLiteral("KDE"), Qt::CaseInsensitive)) {
    const std::optional<KwinLayouts::InUse> kwin = KwinLayouts::session().inUse();
    if (const std::optional<QByteArray> file = Files::read(Xdg::configHome() + QStringLiteral("/kxkbrc")))
      if (const std::optional<KeyboardLayout> layout = fromKdeSettings(*file, kwin)) return *layout;
    // Where the system lists fewer layouts than KWin, the index finds an empty name, and inUse
    // then puts KWin's in its place.
    return inUse(systemLayout(kwin ? kwin->index : 0), kwin);
  }
  return systemLayout();
}

std::optional<KeyboardLayout> KeyboardLayout::fromInputSources(
    const std::vector<std::pair<QString, QString>>& sources, const std::vector<std::pair<QString, QString>>& recent,
    const QStringList& options) {
  const auto xkb = [](const std::pair<QString, QString>& source) { return source.first == QLatin1String("xkb"); };
  // The recent list can still hold a source that has since been removed, so type and id must both
  // match a present one.
  const auto listed = [&](const std::pair<QString, QString>& source) {
    return xkb(source) && std::find(sources.begin(), sources.end(), source) != sources.end();
  };
  auto chosen = std::find_if(recent.begin(), recent.end(), listed);
  // Points into one of the two parameter lists, which outlive this call.
  const std::pair<QString, QString>* source = chosen != recent.end() ? &*chosen : nullptr;
  if (!source) {
    const auto first = std::find_if(sources.begin(), sources.end(), xkb);
    if (first == sources.end()) return std::nullopt;
    source = &*first;
  }
  KeyboardLayout layout;
  // "de+nodeadkeys" splits into layout "de" and variant "nodeadkeys"; a plain "us" leaves the
  // variant empty. Whatever follows the first plus belongs to the variant.
  layout.layout = source->second.section(u'+', 0, 0);
  layout.variant = source->second.section(u'+', 1);
  layout.options = options.join(u',');
  if (layout.layout.isEmpty()) return std::nullopt;
  return layout;
}

std::optional<KeyboardLayout> KeyboardLayout::fromKdeSettings(const QByteArray& kxkbrc,
                                                              const std::optional<KwinLayouts::InUse>& kwin) {
  QString group;
  QMap<QString, QString> values;
  // The latest header read decides which group a line is in, so an equally named key of another
  // group is not picked up. A key set twice keeps its last value.
  for (const QString& raw : QString::fromUtf8(kxkbrc).split(u'\n')) {
    const QString line = raw.trimmed();
    if (line.startsWith(u'[')) {
      group = line;
      continue;
    }
    const qsizetype equals = line.indexOf(u'=');
    if (group == QLatin1String("[Layout]") && equals > 0) values.insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
  }
  // Plasma leaves the layouts to the system unless the user chose some.
  if (values.value(QStringLiteral("Use")) != QLatin1String("true")) return std::nullopt;
  // An absent LayoutList gives an empty entry too, so this also covers a file that sets Use but
  // lists nothing.
  if (entryOf(values.value(QStringLiteral("LayoutList"))).isEmpty()) return std::nullopt;
  return inUse(fromSystemLists(values.value(QStringLiteral("Model")), values.value(QStringLiteral("LayoutList")),
                               values.value(QStringLiteral("VariantList")), values.value(QStringLiteral("Options")),
                               kwin ? kwin->index : 0),
               kwin);
}

KeyboardLayout KeyboardLayout::fromSystemLists(const QString& model, const QString& layouts, const QString& variants,
                                               const QString& options, unsigned index) {
  // Layout and variant are taken at the same index to stay a pair: "us,de" with ",nodeadkeys" at 1
  // gives "de" and "nodeadkeys". Model and options apply to every group and are passed whole.
  return {model.trimmed(), entryOf(layouts, index), entryOf(variants, index), options.trimmed()};
}

std::optional<KeyboardLayout> KeyboardLayout::fromDefaultFile(const QByteArray& file) {
  // A line XKBLAYOUT="us,de" is captured as the name XKBLAYOUT and the value us,de without its
  // quotes. Lines starting with # do not match.
  static const QRegularExpression line(QStringLiteral("^\\s*(XKB[A-Z]+)\\s*=\\s*\"?([^\"]*)\"?\\s*$"),
                                       QRegularExpression::MultilineOption);
  QMap<QString, QString> values;
  for (auto match = line.globalMatch(QString::fromUtf8(file)); match.hasNext();) {
    const QRegularExpressionMatch found = match.next();
    values.insert(found.captured(1), found.captured(2));
  }
  if (entryOf(values.value(QStringLiteral("XKBLAYOUT"))).isEmpty()) return std::nullopt;
  return fromSystemLists(values.value(QStringLiteral("XKBMODEL")), values.value(QStringLiteral("XKBLAYOUT")),
                         values.value(QStringLiteral("XKBVARIANT")), values.value(QStringLiteral("XKBOPTIONS")));
}
