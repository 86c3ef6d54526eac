/*
 * Finds the installed applications, names and starts them, and draws their icons. Listing goes
 * root by root: file paths become ids, earlier roots win, and only then are entries read, filtered
 * by shown and freed of repeated names. Button pictures take the path from icon name to themed
 * canvas, then to the square around the visible pixels, then to a JPEG kept in one process-wide
 * cache. The settings icon shares the name lookup but skips the cropping and the cache.
 */
#include "programs/program_catalog.h"

#include "platform/desktop/entry.h"
#include "platform/images/icon_theme.h"
#include "platform/images/jpeg.h"
#include "platform/core/main_queue.h"
#include "platform/desktop/workspace.h"
#include "platform/core/xdg.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMimeDatabase>
#include <QPainter>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kCanvas = 512;
constexpr int kPicture = 256;
constexpr int kVisibleAlpha = 25;
constexpr int kQuality = 75;  // compression factor 0.75
const char kDesktopSuffix[] = ".desktop";
const char kFallbackIcon[] = "application-x-executable";

// The language builds the cache once, on the first call, even when several threads arrive
// together.
PictureCache& cache() {
  static PictureCache c;
  return c;
}

bool isDesktopFile(const QString& path) { return path.endsWith(QLatin1String(kDesktopSuffix)); }

// Desktop-file ids of one applications folder: the path below it with "/"
// made "-"; hidden names are skipped.
void collectIds(const QString& root, const QString& dir, QHash<QString, QString>& found) {
  const QDir d(dir);
  const auto entries = d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& info : entries) {
    if (info.fileName().startsWith(QLatin1Char('.'))) continue;
    if (info.isDir()) {
      collectIds(root, info.filePath(), found);
      continue;
    }
    if (!isDesktopFile(info.fileName())) continue;
    // The id is relative to the root, not to the folder being read, so "kde/konsole.desktop" gives
    // "kde-konsole.desktop" at whatever depth the recursion stands.
    const QString id = QDir(root).relativeFilePath(info.filePath()).replace(QLatin1Char('/'), QLatin1Char('-'));
    // Two files can share an id, such as "a/b.desktop" and "a-b.desktop"; the one met first stays.
    if (!found.contains(id)) found.insert(id, info.absoluteFilePath());
  }
}

// An entry without TryExec passes. One that names a program is shown only while that program can
// be found, which leaves out entries whose program has been removed.
bool shown(const DesktopEntry& entry) {
  if (entry.value(QStringLiteral("Type")) != QLatin1String("Application")) return false;
  if (entry.flag(QStringLiteral("NoDisplay")) || entry.flag(QStringLiteral("Hidden"))) return false;
  const QString tryExec = entry.value(QStringLiteral("TryExec"));
  return tryExec.isEmpty() || !QStandardPaths::findExecutable(tryExec).isEmpty();
}

QString entryName(const DesktopEntry& entry) {
  return entry.localized(QStringLiteral("Name"), Xdg::messagesLocale()).trimmed();
}

// Returns only names the theme can find, or else the fallback. A desktop entry goes from its Icon
// straight to the fallback, while other files try the icon of their exact type before the generic
// one. The test uses the large canvas size even when the caller draws smaller, so both kinds of
// picture settle on the same icon.
QString iconNameFor(const QString& path) {
  if (isDesktopFile(path)) {
    if (const auto entry = DesktopEntry::read(path)) {
      const QString icon = entry->value(QStringLiteral("Icon"));
      if (!icon.isEmpty() && !IconTheme::find(icon, kCanvas).isEmpty()) return icon;
    }
    return QString::fromLatin1(kFallbackIcon);
  }
  const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
  for (const QString& icon : {type.iconName(), type.genericIconName()}) {
    if (!IconTheme::find(icon, kCanvas).isEmpty()) return icon;
  }
  return QString::fromLatin1(kFallbackIcon);
}

// Draws the picture; main thread.
std::optional<QString> renderIconJPEG(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return std::nullopt;
  const QImage canvas = IconTheme::render(iconNameFor(path), QSize(kCanvas, kCanvas), Qt::KeepAspectRatio);
  if (canvas.isNull()) return std::nullopt;
  const QImage picture = ProgramCatalog::pictureOf(canvas);
  if (picture.isNull()) return std::nullopt;
  return Jpeg::base64(picture, kQuality);
}

}  // namespace

std::vector<InstalledProgram> ProgramCatalog::installed() {
  QStringList roots{Xdg::dataHome() + QStringLiteral("/applications")};
  for (const QString& d : Xdg::dataDirs()) roots << d + QStringLiteral("/applications");
  // Keeps the first of equal roots, so the order of precedence stays: the user's data folder, then
  // the system's.
  roots.removeDuplicates();

  // The first root that holds an id decides it, even when that entry is hidden.
  QHash<QString, QString> byId;
  QStringList order;
  for (const QString& root : roots) {
    QHash<QString, QString> found;
    collectIds(root, root, found);
    QStringList ids = found.keys();
    // A hash gives its keys in no fixed order. Sorting them makes the choice between entries of
    // the same name below come out alike on every run.
    ids.sort();
    for (const QString& id : ids) {
      if (byId.contains(id)) continue;
      byId.insert(id, found.value(id));
      order << id;
    }
  }

  std::vector<InstalledProgram> result;
  QSet<QString> taken;
  for (const QString& id : order) {
    const QString path = byId.value(id);
    const auto entry = DesktopEntry::read(path);
    if (!entry || !shown(*entry)) continue;
    const QString display = entryName(*entry);
    if (display.isEmpty()) continue;
    // Different ids may carry the same name. Ignoring case, the first in root order is listed and
    // the others are dropped, so "Files" from the user's folder beats "files" from a system
    // folder.
    const QString key = display.toLower();
    if (taken.contains(key)) continue;
    taken.insert(key);
    result.push_back({display, path});
  }

  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  // Names the collator holds equal keep their root order, which a plain sort would not promise.
  std::stable_sort(result.begin(), result.end(), [&](const InstalledProgram& a, const InstalledProgram& b) {
    return collator.compare(a.name, b.name) < 0;
  });
  return result;
}

QString ProgramCatalog::name(const QString& path) {
  if (path.isEmpty()) return {};
  if (isDesktopFile(path)) {
    if (const auto entry = DesktopEntry::read(path)) {
      const QString display = entryName(*entry);
      if (!display.isEmpty()) return display;
    }
  }
  QString file = QFileInfo(path).fileName();
  // The suffix goes only when the entry could not be read or had no name: "firefox.desktop" gives
  // "firefox".
  if (isDesktopFile(file)) file.chop(int(strlen(kDesktopSuffix)));
  return file;
}

bool ProgramCatalog::launch(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return false;
  if (!isDesktopFile(path)) return Workspace::openPath(path);
  const auto entry = DesktopEntry::read(path);
  if (!entry) return false;
  QStringList args = DesktopEntry::splitExec(entry->value(QStringLiteral("Exec")));
  if (args.isEmpty()) return false;
  // The terminal becomes the program and the whole command its arguments: "htop" turns into
  // "x-terminal-emulator -e htop". This must come before takeFirst splits off the program.
  if (entry->flag(QStringLiteral("Terminal"))) args = QStringList{QStringLiteral("x-terminal-emulator"), QStringLiteral("-e")} + args;
  const QString program = args.takeFirst();
  return Workspace::startDetached(program, args, entry->value(QStringLiteral("Path")));
}

std::optional<QString> ProgramCatalog::iconJPEG(const QString& path) {
  if (const auto cached = cache().find(path)) return cached;
  const std::optional<QString> picture = Main::sync([&path] { return renderIconJPEG(path); });
  // Only a finished picture is stored, so a path that could not be drawn is tried again on the
  // next call.
  if (picture) cache().store(path, *picture);
  return picture;
}

QImage ProgramCatalog::icon(const QString& path, int pixels) {
  if (path.isEmpty() || pixels <= 0 || !QFileInfo::exists(path)) return {};
  return IconTheme::render(iconNameFor(path), QSize(pixels, pixels), Qt::KeepAspectRatio);
}

QRect ProgramCatalog::visibleBox(const QImage& canvas) {
  // Premultiplying leaves the alpha byte alone, so both forms read alike.
  const bool direct = canvas.format() == QImage::Format_ARGB32_Premultiplied || canvas.format() == QImage::Format_ARGB32;
  const QImage image = direct ? canvas : canvas.convertToFormat(QImage::Format_ARGB32);
  // The edges start inside out, so the first visible pixel sets all four; right stays -1 when
  // there is none.
  int left = image.width(), right = -1, top = image.height(), bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(row[x]) < kVisibleAlpha) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return QRect(0, 0, image.width(), image.height());
  // Both edges are inclusive, hence the added 1: left 10 and right 19 make a width of 10.
  return QRect(left, top, right - left + 1, bottom - top + 1);
}

QRectF ProgramCatalog::squareAround(const QRect& box, int canvasSide) {
  const double side = std::max(box.width(), box.height());
  // Centres the side on the box, then pushes it back inside the canvas. A box at 100, 0 of 300 ×
  // 100 on a canvas of 512 has side 300: x stays 100, y would be -100 and becomes 0. At the far
  // end the start is at most 212. The side must not exceed the canvas, or the upper limit turns
  // negative.
  const auto place = [&](double start, double length) {
    const double v = start + length / 2.0 - side / 2.0;
    return std::min(std::max(v, 0.0), canvasSide - side);
  };
  return QRectF(place(box.x(), box.width()), place(box.y(), box.height()), side, side);
}

QImage ProgramCatalog::pictureOf(const QImage& canvas) {
  if (canvas.isNull()) return {};
  const QRectF square = squareAround(visibleBox(canvas), std::min(canvas.width(), canvas.height()));
  // Fractional edges widen to whole pixels.
  const int x0 = int(std::floor(square.left())), y0 = int(std::floor(square.top()));
  // A box 101 wide and 100 high at y 20 has its square from 19.5 to 120.5, so rows 19 to 120 are
  // copied, 102 in all. Rounding outwards keeps every visible pixel of the box in the crop.
  const int x1 = int(std::ceil(square.right())), y1 = int(std::ceil(square.bottom()));
  const QImage crop = canvas.copy(QRect(x0, y0, x1 - x0, y1 - y0));
  if (crop.isNull()) return {};
  QImage out(kPicture, kPicture, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  // JPEG has no transparency, so the see-through parts of the icon need a background before it is
  // drawn over them.
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, 0, kPicture, kPicture), crop);
  // The painter outlives the return statement, so it must let go of the image before that is
  // handed back.
  painter.end();
  return out;
}
