/*
 * Reads temperatures and graphics load from the class folders under a sysfs root. The queries list
 * their folder afresh, pick entries by driver name, zone type or card name and collect the numbers
 * found. A file that cannot be read or holds no number adds nothing, so an empty list means no
 * reading, not an error.
 */
#include "platform/host/sensors.h"

#include "platform/core/kernel_files.h"

#include <QRegularExpression>

namespace {

std::optional<double> numberIn(const QString& path) {
  const auto text = KernelFiles::read(path, 256);
  if (!text) return std::nullopt;
  bool ok = false;
  const double value = text->trimmed().toDouble(&ok);
  return ok ? std::optional(value) : std::nullopt;
}

QString textIn(const QString& path) {
  const auto text = KernelFiles::read(path, 256);
  return text ? QString::fromUtf8(text->trimmed()) : QString();
}

// The kernel reports temperatures in thousandths of a degree.
constexpr double kMilli = 1000.0;

}  // namespace

// The root comes without a trailing slash, since the queries append "/class/...".
Sensors::Sensors(QString sysRoot) : sys_(std::move(sysRoot)) {}

// Results follow the folder listing, not the order of `drivers`, and one monitor may add several.
// A reading of 45500 becomes 45.5.
std::vector<double> Sensors::monitors(const QStringList& drivers) const {
  // Takes "temp1_input" but not its neighbours such as "temp1_max" or "temp1_label".
  static const QRegularExpression input(QStringLiteral("^temp\\d+_input$"));
  std::vector<double> out;
  const QString folder = sys_ + QStringLiteral("/class/hwmon/");
  for (const QString& monitor : KernelFiles::names(folder)) {
    const QString base = folder + monitor + QLatin1Char('/');
    if (!drivers.contains(textIn(base + QStringLiteral("name")))) continue;
    for (const QString& file : KernelFiles::names(base))
      if (input.match(file).hasMatch())
        if (const auto milli = numberIn(base + file)) out.push_back(*milli / kMilli);
  }
  return out;
}

std::vector<double> Sensors::zones(const QStringList& types) const {
  const QString folder = sys_ + QStringLiteral("/class/thermal/");
  // Types are read once up front so that the loop below can run over `types` first: results come
  // in the caller's order, and zones of one type in listing order.
  std::vector<std::pair<QString, QString>> found;  // (type, zone)
  for (const QString& zone : KernelFiles::names(folder))
    if (zone.startsWith(QLatin1String("thermal_zone")))
      found.emplace_back(textIn(folder + zone + QStringLiteral("/type")), zone);
  std::vector<double> out;
  for (const QString& type : types)
    for (const auto& [t, zone] : found)
      if (t == type)
        if (const auto milli = numberIn(folder + zone + QStringLiteral("/temp"))) out.push_back(*milli / kMilli);
  return out;
}

std::vector<double> Sensors::busy() const {
  // Takes "card0" but not connector folders such as "card0-HDMI-A-1", which would otherwise be
  // taken for further cards.
  static const QRegularExpression card(QStringLiteral("^card\\d+$"));
  std::vector<double> out;
  const QString folder = sys_ + QStringLiteral("/class/drm/");
  for (const QString& name : KernelFiles::names(folder))
    if (card.match(name).hasMatch())
      if (const auto percent = numberIn(folder + name + QStringLiteral("/device/gpu_busy_percent")))
        out.push_back(*percent);
  return out;
}
