/*
 * Finds icon files by name in freedesktop icon themes and draws them into images. The first lookup
 * scans the theme folders into an Index, and later ones search that snapshot until the theme name
 * or the roots change, so files added meanwhile stay unseen. The Index is handed out as a shared
 * pointer to const: a search runs without the lock and keeps its snapshot alive even when another
 * thread replaces it. A found path then goes to the painter, where SVG files are drawn by a
 * separately loaded module and other formats are read by QImageReader.
 */
#include "platform/images/icon_theme.h"

#include "platform/core/module.h"
#include "platform/images/svg_drawing.h"

#include "platform/core/xdg.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

// Extensions in the order they are preferred inside one folder: vector
// drawings scale cleanly to the large pictures this program draws.
const char* const kExtensions[] = {".svg", ".png", ".symbolic.png", ".xpm"};
const char kSymbolic[] = "-symbolic";

// Which sizes a folder serves at distance 0: Fixed just its own, Scalable those from minSize to
// maxSize, Threshold those within threshold of its own.
enum class DirType { Fixed, Scalable, Threshold };

// One folder of a theme, merged over all roots. The sizes are real pixels, with the folder's Scale
// already multiplied in.
struct Dir {
  DirType type = DirType::Threshold;
  int size = 0;
  int minSize = 0;
  int maxSize = 0;
  int threshold = 2;
  QHash<QString, QString> files;  // icon name → file
};

struct Theme {
  QString name;
  QStringList inherits;
  std::vector<Dir> dirs;
};

struct Index {
  // The roots and the theme name this index was built from; currentIndex compares them with the
  // wanted ones to tell whether it still holds.
  QStringList roots;
  QString themeName;
  std::vector<Theme> chain;             // in search order
  QHash<QString, QString> unthemed;     // icon name → file directly in a root
};

// The lock guards the other fields. The index is replaced as a whole and not altered once it is
// stored here.
struct State {
  std::mutex lock;
  QString themeName;
  QStringList roots;  // empty: the default
  std::shared_ptr<const Index> index;
};

State& state() {
  static State s;
  return s;
}

// The order decides: for the same icon in the same theme folder the earlier root wins, so a user's
// own icons go before the system's. Duplicates go because the data folders may already include
// /usr/share.
QStringList defaultRoots() {
  QStringList roots;
  roots << QDir::homePath() + "/.icons" << Xdg::dataHome() + "/icons";
  for (const QString& d : Xdg::dataDirs()) roots << d + "/icons";
  roots << "/usr/share/icons" << "/usr/share/pixmaps";
  roots.removeDuplicates();
  return roots;
}

// A small reader for the ini-like index.theme: group → key → value.
QHash<QString, QHash<QString, QString>> readIndexFile(const QString& path) {
  QHash<QString, QHash<QString, QString>> groups;
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return groups;
  QString group;
  for (const QByteArray& raw : f.readAll().split('\n')) {
    const QString line = QString::fromUtf8(raw).trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (line.startsWith('[') && line.endsWith(']')) {
      group = line.mid(1, line.size() - 2);
      continue;
    }
    // Only the first equals sign splits, so a value may contain more of them. Lines without a key,
    // or ahead of the first group, are dropped.
    const qsizetype eq = line.indexOf('=');
    if (eq <= 0 || group.isEmpty()) continue;
    groups[group].insert(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
  }
  return groups;
}

QStringList listValue(const QString& v) {
  QStringList out;
  for (const QString& part : v.split(',', Qt::SkipEmptyParts)) {
    const QString t = part.trimmed();
    if (!t.isEmpty()) out << t;
  }
  return out;
}

// A missing key reads as an empty string, which toInt refuses, so the fallback serves absent and
// malformed values alike.
int intValue(const QHash<QString, QString>& g, const char* key, int fallback) {
  bool ok = false;
  const int v = g.value(key).toInt(&ok);
  return ok ? v : fallback;
}

// Adds the icons of one folder, keeping what an earlier root or a preferred
// extension already gave.
void addFiles(QHash<QString, QString>& files, const QString& folder) {
  const QDir dir(folder);
  if (!dir.exists()) return;
  // Holds the names added by this call. A name in files but not here came from an earlier folder
  // and stays; one that is here may still give way to a better extension, as a.png (1) does to
  // a.svg (0).
  QHash<QString, int> rank;
  for (const QString& file : dir.entryList(QDir::Files | QDir::Readable)) {
    for (int r = 0; r < int(std::size(kExtensions)); ++r) {
      const QString ext = kExtensions[r];
      if (!file.endsWith(ext)) continue;
      const QString name = file.left(file.size() - ext.size());
      if (name.isEmpty() || (files.contains(name) && !rank.contains(name))) break;
      if (!rank.contains(name) || r < rank.value(name)) {
        rank.insert(name, r);
        files.insert(name, dir.filePath(file));
      }
      break;
    }
  }
}

// A theme may be spread over several roots: the icons come from all of its folders, but the
// description only from the first index.theme found. Without one there is no theme.
std::optional<Theme> loadTheme(const QString& name, const QStringList& roots) {
  QStringList bases;
  QString indexPath;
  for (const QString& root : roots) {
    const QString base = root + "/" + name;
    if (!QFileInfo(base).isDir()) continue;
    bases << base;
    if (indexPath.isEmpty() && QFileInfo::exists(base + "/index.theme")) indexPath = base + "/index.theme";
  }
  if (indexPath.isEmpty()) return std::nullopt;
  const auto groups = readIndexFile(indexPath);
  const auto head = groups.value("Icon Theme");
  Theme theme;
  theme.name = name;
  theme.inherits = listValue(head.value("Inherits"));
  QStringList dirNames = listValue(head.value("Directories"));
  dirNames << listValue(head.value("ScaledDirectories"));
  dirNames.removeDuplicates();
  for (const QString& dn : dirNames) {
    const auto g = groups.value(dn);
    // At least 1, as the defaults below divide by it. Size 24 at Scale 2 means pictures of 48
    // pixels.
    const int scale = std::max(1, intValue(g, "Scale", 1));
    Dir d;
    d.size = intValue(g, "Size", 0) * scale;
    if (d.size <= 0) continue;
    const QString type = g.value("Type", "Threshold");
    d.type = type == "Fixed" ? DirType::Fixed : type == "Scalable" ? DirType::Scalable : DirType::Threshold;
    // The default is the folder's own size. Dividing first undoes the scale already in d.size: 48
    // / 2 * 2 = 48.
    d.minSize = intValue(g, "MinSize", d.size / scale) * scale;
    d.maxSize = intValue(g, "MaxSize", d.size / scale) * scale;
    d.threshold = intValue(g, "Threshold", 2) * scale;
    for (const QString& base : bases) addFiles(d.files, base + "/" + dn);
    if (!d.files.isEmpty()) theme.dirs.push_back(std::move(d));
  }
  return theme;
}

std::shared_ptr<const Index> buildIndex(const QStringList& roots, const QString& themeName) {
  auto index = std::make_shared<Index>();
  index->roots = roots;
  index->themeName = themeName;
  QSet<QString> visited;
  // Depth first through Inherits, as the theme's own order asks.
  std::function<void(const QString&)> visit = [&](const QString& name) {
    // Ends cycles in Inherits and keeps a theme at its first place in the chain.
    if (name.isEmpty() || visited.contains(name)) return;
    visited.insert(name);
    auto theme = loadTheme(name, roots);
    if (!theme) return;
    // Copied before the theme is moved away; a reference into the chain would not do either, since
    // the visits below make it grow.
    const QStringList parents = theme->inherits;
    index->chain.push_back(std::move(*theme));
    for (const QString& p : parents) visit(p);
  };
  visit(themeName);
  visit("Adwaita");
  visit("hicolor");
  for (const QString& root : roots) addFiles(index->unthemed, root);
  return index;
}

std::shared_ptr<const Index> currentIndex() {
  State& s = state();
  // Held during the build too, so that threads arriving together wait for one scan instead of each
  // doing their own.
  const std::lock_guard guard(s.lock);
  const QStringList roots = s.roots.isEmpty() ? defaultRoots() : s.roots;
  if (!s.index || s.index->roots != roots || s.index->themeName != s.themeName) {
    s.index = buildIndex(roots, s.themeName);
  }
  return s.index;
}

// How many pixels the wanted size lies outside the folder's range. A Threshold folder of size 48
// and threshold 2 covers 46 to 50, so 64 gives 14 and 40 gives 6.
int distance(const Dir& d, int pixels) {
  int lo = d.size, hi = d.size;
  if (d.type == DirType::Scalable) {
    lo = d.minSize;
    hi = d.maxSize;
  } else if (d.type == DirType::Threshold) {
    lo = d.size - d.threshold;
    hi = d.size + d.threshold;
  }
  if (pixels < lo) return lo - pixels;
  if (pixels > hi) return pixels - hi;
  return 0;
}

// Whether a is a better pick than b at the same distance.
bool preferred(const Dir& a, const Dir& b) {
  const bool as = a.type == DirType::Scalable, bs = b.type == DirType::Scalable;
  if (as != bs) return as;
  return a.size > b.size;
}

QString lookupInTheme(const Theme& theme, const QString& name, int pixels) {
  const Dir* best = nullptr;
  int bestDistance = INT_MAX;
  for (const Dir& d : theme.dirs) {
    if (!d.files.contains(name)) continue;
    const int dist = distance(d, pixels);
    // On a complete tie the folder listed first in the theme stays.
    if (dist < bestDistance || (dist == bestDistance && preferred(d, *best))) {
      best = &d;
      bestDistance = dist;
    }
  }
  return best ? best->files.value(name) : QString();
}

QString stripExtension(const QString& icon) {
  for (const char* ext : {".png", ".svg", ".xpm"}) {
    if (icon.endsWith(ext)) return icon.left(icon.size() - int(strlen(ext)));
  }
  return icon;
}

bool isSvg(const QString& path) { return path.endsWith(".svg") || path.endsWith(".svgz"); }

// Centres the scaled picture in the box: 100 × 50 kept in 64 × 64 becomes 64 × 32 at y = 16. A
// picture without a natural size gets the whole box.
QRectF fitted(QSizeF natural, QSize size, Qt::AspectRatioMode mode) {
  if (mode == Qt::IgnoreAspectRatio || natural.isEmpty()) return QRectF(QPointF(0, 0), QSizeF(size));
  const QSizeF s = natural.scaled(QSizeF(size), mode);
  return QRectF((size.width() - s.width()) / 2, (size.height() - s.height()) / 2, s.width(), s.height());
}

}  // namespace

namespace IconTheme {

// Runs fn under the state's lock and returns its result by value, copied before the lock is
// released. The mutex is not recursive, so fn must not call anything that takes it again, such as
// currentIndex.
template <class F>
auto locked(F&& fn) {
  State& s = state();
  const std::lock_guard guard(s.lock);
  return fn(s);
}

// Rebuilds nothing itself; the next lookup sees that the name differs.
void setThemeName(const QString& name) {
  locked([&](State& s) { s.themeName = name; });
}

QString themeName() {
  return locked([](State& s) { return s.themeName; });
}

void setSearchRoots(const QStringList& roots) {
  locked([&](State& s) { s.roots = roots; });
}

QString find(const QString& icon, int pixels) {
  if (icon.isEmpty()) return {};
  if (QDir::isAbsolutePath(icon)) return QFileInfo(icon).isFile() ? icon : QString();
  const QString name = stripExtension(icon);
  // Relative paths are turned away, since the index is keyed by bare file names.
  if (name.isEmpty() || name.contains('/')) return {};
  const auto index = currentIndex();
  // The order of the themes goes before size: an icon in an earlier theme is taken even when a
  // later one has the exact size.
  for (const Theme& theme : index->chain) {
    const QString file = lookupInTheme(theme, name, pixels);
    if (!file.isEmpty()) return file;
  }
  return index->unthemed.value(name);
}

bool paintFile(QPainter& painter, const QRectF& target, const QString& path, Qt::AspectRatioMode mode) {
  if (path.isEmpty() || target.isEmpty()) return false;
  const QSize box = target.size().toSize();
  if (isSvg(path)) {
    // Looked up once per process. A null result is kept as well, and then each SVG file reports
    // false.
    static DrawSvg* const draw = Module::function<DrawSvg>(ZANTOVEL_SVG_MODULE, kDrawSvg);
    return draw && draw(painter, path, [&](QSizeF natural) { return fitted(natural, box, mode).translated(target.topLeft()); });
  }
  QImageReader reader(path);
  const QImage picture = reader.read();
  if (picture.isNull()) return false;
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(fitted(picture.size(), box, mode).translated(target.topLeft()), picture);
  return true;
}

QImage renderFile(const QString& path, QSize size, Qt::AspectRatioMode mode) {
  if (path.isEmpty() || size.isEmpty()) return {};
  QImage out(size, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return {};
  out.fill(Qt::transparent);
  QPainter painter(&out);
  // A failed drawing gives a null image, which callers can tell from a blank transparent one.
  if (!paintFile(painter, QRectF(QPointF(0, 0), QSizeF(size)), path, mode)) return {};
  return out;
}

QImage render(const QString& icon, QSize size, Qt::AspectRatioMode mode) {
  const QString file = find(icon, std::max(size.width(), size.height()));
  return file.isEmpty() ? QImage() : renderFile(file, size, mode);
}

QStringList symbolicNames() {
  const auto index = currentIndex();
  QSet<QString> names;
  const int suffix = int(strlen(kSymbolic));
  for (const Theme& theme : index->chain) {
    for (const Dir& d : theme.dirs) {
      for (auto it = d.files.cbegin(); it != d.files.cend(); ++it) {
        // The length test leaves out a file named just like the suffix, which would give an empty
        // name.
        if (it.key().size() > suffix && it.key().endsWith(kSymbolic)) names.insert(it.key().chopped(suffix));
      }
    }
  }
  QStringList sorted(names.begin(), names.end());
  // QString's own comparison goes by UTF-16 units and would put characters beyond U+FFFF, stored
  // as surrogates, ahead of U+E000 to U+FFFF.
  std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
    return a.toUcs4() < b.toUcs4();
  });
  return sorted;
}

}  // namespace IconTheme
