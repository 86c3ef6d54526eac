/*
 * Finds symbolic theme icons by name and draws them as button pictures. A search lower-cases the
 * query, widens it with terms from the German word list and tests both against names whose
 * separators became blanks. Pictures go from the theme file through a white canvas to Base64 JPEG,
 * and a finished one stays in a cache shared by all callers.
 */
#include "programs/symbol_catalog.h"

#include "platform/images/icon_theme.h"
#include "platform/images/jpeg.h"
#include "programs/symbol_german_words.h"

#include <QPainter>

#include <cmath>

namespace {

constexpr int kPicture = 256;
// Centres the symbol: 42 + 172 + 42 fills the 256 pixels.
constexpr double kInset = 42;
constexpr double kSymbolSide = 172;
constexpr int kQuality = 80;  // compression factor 0.8
const QString kSuffix = QStringLiteral("-symbolic");

// The theme has no search words for its icons, so every search goes by the
// names and the German words alone.
const QHash<QString, QString>& keywords() {
  static const QHash<QString, QString> none;
  return none;
}

PictureCache& cache() {
  static PictureCache c;
  return c;
}

QString fileOf(const QString& name, int pixels) {
  // Without this, an empty name would search for the bare suffix.
  if (name.isEmpty()) return {};
  return IconTheme::find(name + kSuffix, pixels);
}

// Theme names join their words with "-", the design's names with ".": both
// read as blanks, so that words typed apart find either.
QString spaced(QString text) {
  return text.replace(QLatin1Char('.'), QLatin1Char(' ')).replace(QLatin1Char('-'), QLatin1Char(' '));
}

// An exact word wins over a prefix anywhere in the list. Prefixes count only from three letters
// on, and the first in listing order decides.
QStringList extraTerms(const QString& q) {
  const auto& words = symbolGermanWords();
  for (const SymbolGermanWord& w : words) {
    if (w.word == q) return w.terms;
  }
  if (q.size() < 3) return {};
  for (const SymbolGermanWord& w : words) {
    if (w.word.startsWith(q)) return w.terms;
  }
  return {};
}

std::optional<QString> draw(const QString& file) {
  QImage canvas(kPicture, kPicture, QImage::Format_ARGB32_Premultiplied);
  if (canvas.isNull()) return std::nullopt;
  canvas.fill(Qt::white);
  {
    // The painter must end before the canvas is encoded.
    QPainter painter(&canvas);
    if (!IconTheme::paintFile(painter, QRectF(kInset, kInset, kSymbolSide, kSymbolSide), file)) {
      return std::nullopt;
    }
  }
  return Jpeg::base64(canvas, kQuality);
}

}  // namespace

const QStringList& SymbolCatalog::names() {
  static const QStringList all = IconTheme::symbolicNames();
  return all;
}

QStringList SymbolCatalog::matching(const QString& query) { return search(names(), keywords(), query); }

QStringList SymbolCatalog::search(const QStringList& names, const QHash<QString, QString>& keywords,
                                  const QString& query) {
  const QString q = query.trimmed().toLower();
  if (q.isEmpty()) return names;
  // A "-" in the search text is a blank too; a "." stays, as in the design.
  const QString words = QString(q).replace(QLatin1Char('-'), QLatin1Char(' '));
  QStringList terms;
  for (const QString& t : extraTerms(q)) {
    terms << t;
    // Names are compared with blanks for separators, so a term such as "a.b" also has to be tried
    // as "a b".
    const QString blanks = spaced(t);
    if (blanks != t) terms << blanks;
  }
  QStringList kept;
  for (const QString& name : names) {
    const QString text = spaced(name) + QLatin1Char(' ') + keywords.value(name);
    if (text.contains(words)) {
      kept << name;
      continue;
    }
    // One matching term is enough; stopping there keeps a name from being listed twice.
    for (const QString& t : terms) {
      if (text.contains(t)) {
        kept << name;
        break;
      }
    }
  }
  return kept;
}

bool SymbolCatalog::exists(const QString& name) { return !fileOf(name, int(kSymbolSide)).isEmpty(); }

QImage SymbolCatalog::image(const QString& name, double pixels) {
  // Rounds up, so 23.2 gives 24 pixels; zero or less ends in a null image.
  const int side = int(std::ceil(pixels));
  const QString file = fileOf(name, side);
  if (file.isEmpty() || side <= 0) return {};
  return IconTheme::renderFile(file, QSize(side, side), Qt::KeepAspectRatio);
}

std::optional<QString> SymbolCatalog::jpeg(const QString& name) {
  if (name.isEmpty()) return std::nullopt;
  if (const auto cached = cache().find(name)) return cached;
  const QString file = fileOf(name, int(kSymbolSide));
  if (file.isEmpty()) return std::nullopt;
  const std::optional<QString> picture = draw(file);
  // Only successes are stored, so a failed drawing is tried again on the next call.
  if (picture) cache().store(name, *picture);
  return picture;
}
