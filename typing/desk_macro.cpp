/*
 * Turns a macro's kind into its texts, its pictures and its action. Texts and icon names come from
 * the rows of DeskMacroTable, looked up by kind. Both icon() and jpeg() draw through drawIcon()
 * with a symbol source that can be replaced; jpeg() also keeps its results. The source and the
 * kept pictures are shared by all macros and threads under one mutex. run() goes to the volume or
 * to the media keys.
 */
#include "typing/desk_macro.h"

#include "language/tongue.h"
#include "platform/images/icon_theme.h"
#include "platform/images/jpeg.h"
#include "platform/input/media_keys.h"
#include "platform/pulse/volume.h"
#include "typing/desk_macro_table.h"

#include <QColor>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace {

constexpr int volumeStep = 6;
constexpr int pictureSize = 256;
constexpr int pictureSymbolPoints = 128;
// Centred in the picture: 48 + 160 + 48 = 256. The symbol is drawn at 128 and scaled up to 160
// here.
const QRect pictureSymbolPlace(48, 48, 160, 160);
constexpr int jpegQuality = 82;

// The table has a row for each Kind, so the last line serves only a value outside the enum, which
// gets the first row.
const DeskMacroTable::Row& rowOf(DeskMacro::Kind kind) {
  for (const DeskMacroTable::Row& row : DeskMacroTable::rows)
    if (row.kind == kind) return row;
  return DeskMacroTable::rows[0];
}

QImage themeSymbol(const QString& iconName, int pixels) {
  return IconTheme::render(iconName, QSize(pixels, pixels), Qt::KeepAspectRatio);
}

// The phone pictures and where symbols come from, under one lock: a picture
// is drawn at most once, however many queues ask for it.
struct Pictures {
  std::mutex lock;
  DeskMacro::SymbolSource source;
  QHash<QString, QString> jpegCache;  // raw value → Base64 JPEG
};

Pictures& pictures() {
  static Pictures kept;
  return kept;
}

// Call with the lock held. It returns a copy, which stays usable after the lock is released.
DeskMacro::SymbolSource sourceLocked(const Pictures& p) {
  return p.source ? p.source : DeskMacro::SymbolSource(themeSymbol);
}

QImage tinted(const QImage& symbol) {
  QImage image = symbol.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  // SourceIn keeps the symbol's alpha and replaces its colour, so the fill colours the shape and
  // leaves the transparent parts clear.
  painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
  painter.fillRect(image.rect(), QColor::fromRgbF(0.12f, 0.42f, 0.36f, 1.0f));
  return image;
}

std::optional<QImage> drawIcon(const DeskMacro& macro, const DeskMacro::SymbolSource& source, double pointSize) {
  // Rounding an infinite value or NaN has no defined result, so both are turned away. Other sizes
  // are rounded and kept within 1 to 1024: 0.3 gives 1, 5000 gives 1024.
  if (!std::isfinite(pointSize)) return std::nullopt;
  const int pixels = std::clamp(static_cast<int>(std::lround(pointSize)), 1, 1024);
  for (const char* name : rowOf(macro.kind()).themeIcons) {
    if (!name) break;
    const QImage symbol = source(QString::fromLatin1(name), pixels);
    // A name the source cannot draw passes on to the next: for play, the start icon and then the
    // pause icon.
    if (symbol.isNull()) continue;
    QImage image = tinted(symbol);
    image.setText(QStringLiteral("Description"), macro.title());
    return image;
  }
  return std::nullopt;
}

bool stepVolume(Volume& volume, int step) {
  const std::optional<Volume::State> now = volume.read();
  if (!now) return false;
  // Without a level to set, the step only unmutes. If setting the level fails, the mute state is
  // left alone. Stepping down unmutes as well.
  const std::optional<int> level = Volume::stepped(*now, step);
  return (!level || volume.setLevel(*level)) && volume.setMuted(false);
}

bool toggleMute(Volume& volume) {
  const std::optional<Volume::State> now = volume.read();
  return now && volume.setMuted(!now->muted);
}

}  // namespace

QString DeskMacro::rawValue() const { return QString::fromLatin1(rowOf(kind_).raw); }
QString DeskMacro::symbol() const { return QString::fromLatin1(rowOf(kind_).symbol); }
QString DeskMacro::titleKey() const { return QString::fromUtf16(rowOf(kind_).titleKey); }
QString DeskMacro::title() const { return L(titleKey(), QString()); }

std::optional<DeskMacro> DeskMacro::fromRawValue(const QString& raw) {
  for (const DeskMacroTable::Row& row : DeskMacroTable::rows)
    if (raw == QLatin1String(row.raw)) return DeskMacro(row.kind);
  return std::nullopt;
}

std::optional<DeskMacro> DeskMacro::find(const QString& id) {
  if (!id.startsWith(prefix)) return std::nullopt;
  // "macro:play" gives "play"; "macro:" alone gives an empty text, which matches no row.
  return fromRawValue(id.mid(prefix.size()));
}

const std::vector<DeskMacro>& DeskMacro::allCases() {
  static const std::vector<DeskMacro> all = [] {
    std::vector<DeskMacro> cases;
    for (const DeskMacroTable::Row& row : DeskMacroTable::rows) cases.emplace_back(row.kind);
    return cases;
  }();
  return all;
}

std::optional<QImage> DeskMacro::icon(double pointSize) const {
  SymbolSource source;
  {
    // The lock covers only the copying of the source, so a slow drawing here does not hold up
    // other threads.
    Pictures& p = pictures();
    std::lock_guard guard(p.lock);
    source = sourceLocked(p);
  }
  return drawIcon(*this, source, pointSize);
}

std::optional<QString> DeskMacro::jpeg() const {
  Pictures& p = pictures();
  // Held while drawing, so a picture is drawn once even when two queues ask.
  std::lock_guard guard(p.lock);
  const auto cached = p.jpegCache.constFind(rawValue());
  if (cached != p.jpegCache.constEnd()) return *cached;
  // The source runs under the lock, which is not recursive, so it must not call icon(), jpeg() or
  // setSymbolSource().
  const std::optional<QImage> symbol = drawIcon(*this, sourceLocked(p), pictureSymbolPoints);
  if (!symbol) return std::nullopt;
  QImage canvas(pictureSize, pictureSize, QImage::Format_RGB32);
  canvas.fill(Qt::white);
  {
    // The block ends the painter before the canvas is encoded.
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(pictureSymbolPlace, *symbol);
  }
  const std::optional<QString> text = Jpeg::base64(canvas, jpegQuality);
  // Only successes are kept; after a missing symbol or a failed encoding the next call tries
  // again.
  if (text) p.jpegCache.insert(rawValue(), *text);
  return text;
}

bool DeskMacro::run() const { return run({Volume::system(), MediaKeys::system()}); }

// The volume actions report whether they worked. The key presses leave the switch and count as
// done.
bool DeskMacro::run(const Devices& devices) const {
  switch (kind_) {
    case volumeDown: return stepVolume(devices.volume, -volumeStep);
    case volumeUp: return stepVolume(devices.volume, volumeStep);
    case mute: return toggleMute(devices.volume);
    case play: devices.keys.press(MediaKeys::play); break;
    case previous: devices.keys.press(MediaKeys::previous); break;
    case next: devices.keys.press(MediaKeys::next); break;
    case dimmer: devices.keys.press(MediaKeys::brightnessDown); break;
    case brighter: devices.keys.press(MediaKeys::brightnessUp); break;
  }
  return true;
}

void DeskMacro::setSymbolSource(SymbolSource source) {
  Pictures& p = pictures();
  std::lock_guard guard(p.lock);
  // Affects later drawings; pictures already kept by jpeg() stay as they are.
  p.source = std::move(source);
}

std::size_t std::hash<DeskMacro>::operator()(const DeskMacro& macro) const noexcept {
  // Equal macros have the same kind and so the same raw value, which keeps the hash in step with
  // operator==.
  return qHash(macro.rawValue());
}
