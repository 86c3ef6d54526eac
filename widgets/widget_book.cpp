/*
 * Keeps the list of placed widgets in memory and mirrors it to a text file, one line per widget:
 * id, x, y, w, h, page. load() parses the file when the book is built, and the constructor writes
 * the result straight back. set() and move() change the list under the lock, copy it and pass the
 * copy to write() after unlocking, so readers never wait for the disk. message() turns a copy of
 * the list into JSON, skipping ids the catalog lacks.
 */
#include "widgets/widget_book.h"

#include "platform/core/files.h"
#include "widgets/widget_catalog.h"
#include "widgets/widget_layout.h"
#include "widgets/widget_words.h"

#include <QJsonArray>
#include <QStringDecoder>
#include <QStringList>

#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>

namespace {

// An optional sign and decimal digits that fit in 64 bits.
std::optional<qint64> integer(const QString& piece) {
  const QByteArray text = piece.toUtf8();
  const char* begin = text.constData();
  const char* end = begin + text.size();
  const char* digits = begin != end && (*begin == '+' || *begin == '-') ? begin + 1 : begin;
  if (digits == end || !std::all_of(digits, end, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  qint64 value = 0;
  // from_chars() takes a minus but no plus, so a plus is stepped over: "+5" gives 5. A number too
  // large for 64 bits comes back as an error, not wrapped.
  const auto [stop, error] = std::from_chars(*begin == '+' ? digits : begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

struct Loaded {
  std::vector<WidgetPlace> places;
  std::vector<QString> pending;  // kinds still to place at the first free spot
};

// On the empty board these land side by side on page 0: stat at 0,0 and meters at 4,0, both 4 by
// 2.
Loaded defaults() { return {{}, {QStringLiteral("stat"), QStringLiteral("meters")}}; }

// A line with all four numbers keeps them; one without goes to `pending`.
void readLine(const QString& line, Loaded& loaded) {
  const QStringList pieces = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  // The constructor rewrites the file from what was loaded, so a line dropped here also vanishes
  // from the file.
  if (pieces.isEmpty() || !WidgetCatalog::find(pieces[0])) return;
  std::optional<qint64> numbers[4];
  for (int i = 0; i < 4; ++i) numbers[i] = i + 1 < pieces.size() ? integer(pieces[i + 1]) : std::nullopt;
  if (!std::all_of(std::begin(numbers), std::end(numbers), [](const auto& n) { return n.has_value(); })) {
    loaded.pending.push_back(pieces[0]);
    return;
  }
  const std::optional<qint64> page = pieces.size() > 5 ? integer(pieces[5]) : std::nullopt;
  // x and y stay as read, even off the grid, while sizes are raised to the minimum: "clock 0 0 1
  // 1" becomes 2 by 2 on page 0.
  loaded.places.push_back({pieces[0], *numbers[0], *numbers[1], std::max(*numbers[2], WidgetLayout::minWidth),
                           std::max(*numbers[3], WidgetLayout::minHeight), page && *page >= 1 ? *page : 0});
}

Loaded parse(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8);
  const QString text = decoder(bytes);
  // The conversion to QString above does the decoding, so the error can be asked for only now. One
  // bad byte sequence replaces the whole file with the defaults.
  if (decoder.hasError()) return defaults();
  Loaded loaded;
  for (QString line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    // A file saved with carriage-return line ends reads like one without.
    if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    if (!line.isEmpty()) readLine(line, loaded);
  }
  return loaded;
}

std::vector<WidgetPlace> load(const QString& file) {
  const std::optional<QByteArray> bytes = Files::read(file);
  Loaded loaded = bytes ? parse(*bytes) : defaults();
  // Runs after all lines are read, so widgets with numbers keep their places, and each one added
  // here is in the way of the next. A kind that fits on no page is left out.
  for (const QString& id : loaded.pending) {
    const WidgetLayout::Span size = WidgetLayout::span(id);
    if (const auto spot = WidgetLayout::opening(size.w, size.h, loaded.places)) {
      loaded.places.push_back({id, spot->x, spot->y, size.w, size.h, spot->page});
    }
  }
  return loaded.places;
}

QByteArray format(const std::vector<WidgetPlace>& places) {
  QStringList lines;
  for (const WidgetPlace& p : places) {
    lines << QStringList{p.id,
                         QString::number(p.x),
                         QString::number(p.y),
                         QString::number(p.w),
                         QString::number(p.h),
                         QString::number(p.page)}
                 .join(QLatin1Char(' '));
  }
  return lines.join(QLatin1Char('\n')).toUtf8();
}

// Copies for other threads own their id's characters, so no string buffer is
// shared across threads and only the lock connects them (Qt's shared reference
// counts are invisible to ThreadSanitizer).
WidgetPlace ownCopy(const WidgetPlace& place) {
  WidgetPlace copy = place;
  copy.id = QString(place.id.constData(), place.id.size());
  return copy;
}

QJsonObject item(const WidgetPlace& place) {
  return {{QStringLiteral("id"), place.id},    {QStringLiteral("name"), WidgetWords::name(place.id)},
          {QStringLiteral("x"), place.x},      {QStringLiteral("y"), place.y},
          {QStringLiteral("w"), place.w},      {QStringLiteral("h"), place.h},
          {QStringLiteral("page"), place.page}};
}

}  // namespace

WidgetBook& WidgetBook::shared() {
  static WidgetBook book(Files::mainFile(QStringLiteral("widgets.txt")));
  return book;
}

// places_ is declared before file_ and so initialized first: load() reads the name before it is
// moved away.
WidgetBook::WidgetBook(QString file) : places_(load(file)), file_(std::move(file)) { write(places_); }

std::vector<WidgetPlace> WidgetBook::placesCopy() const {
  std::lock_guard guard(lock_);
  std::vector<WidgetPlace> copy;
  copy.reserve(places_.size());
  for (const WidgetPlace& place : places_) copy.push_back(ownCopy(place));
  return copy;
}

qint64 WidgetBook::pageCount() const {
  std::lock_guard guard(lock_);
  qint64 highest = 0;
  for (const WidgetPlace& place : places_) highest = std::max(highest, place.page);
  // A hand-edited page number may be as large as the type allows.
  return highest == std::numeric_limits<qint64>::max() ? highest : highest + 1;
}

bool WidgetBook::contains(const QString& id) const {
  std::lock_guard guard(lock_);
  return std::any_of(places_.begin(), places_.end(), [&](const WidgetPlace& place) { return place.id == id; });
}

void WidgetBook::set(const QString& id, bool on) {
  std::vector<WidgetPlace> copy;
  {
    std::lock_guard guard(lock_);
    // Removes duplicates of the kind too, and comes before the search so that the room it held
    // counts as free.
    std::erase_if(places_, [&](const WidgetPlace& place) { return place.id == id; });
    const WidgetLayout::Span size = WidgetLayout::span(id);
    // Without a spot, because `on` is false or no page has room, the kind stays off and shownPage_
    // is unchanged.
    const auto spot = on ? WidgetLayout::opening(size.w, size.h, places_) : std::nullopt;
    if (spot) {
      places_.push_back({id, spot->x, spot->y, size.w, size.h, spot->page});
      shownPage_ = spot->page;
    }
    copy = places_;
  }
  write(copy);
}

bool WidgetBook::move(const WidgetPlace& place) {
  std::vector<WidgetPlace> copy;
  {
    std::lock_guard guard(lock_);
    const auto entry =
        std::find_if(places_.begin(), places_.end(), [&](const WidgetPlace& p) { return p.id == place.id; });
    if (entry == places_.end()) return false;
    // The page comes from the entry; place.page is ignored.
    WidgetPlace moved{place.id, 0, 0, 0, 0, entry->page};
    // Sizes are clamped before positions, whose upper limit depends on them: x 11 with w 4 becomes
    // 12 − 4 = 8.
    moved.w = std::clamp(place.w, WidgetLayout::minWidth, WidgetLayout::columns);
    moved.x = std::clamp(place.x, qint64{0}, WidgetLayout::columns - moved.w);
    moved.h = std::clamp(place.h, WidgetLayout::minHeight, WidgetLayout::rows);
    moved.y = std::clamp(place.y, qint64{0}, WidgetLayout::rows - moved.h);
    // Entries of the same id are passed over, or the widget would collide with its own old place.
    const bool blocked = std::any_of(places_.begin(), places_.end(), [&](const WidgetPlace& other) {
      return other.id != place.id && WidgetLayout::overlaps(other, moved);
    });
    if (blocked) return false;
    *entry = moved;
    copy = places_;
  }
  write(copy);
  return true;
}

QJsonObject WidgetBook::message() const {
  QJsonArray items;
  // Works on a copy, so lock_ is free again while the names are looked up.
  for (const WidgetPlace& place : placesCopy()) {
    if (WidgetCatalog::find(place.id)) items.append(item(place));
  }
  return {{QStringLiteral("t"), QStringLiteral("widgets")},
          {QStringLiteral("cols"), WidgetLayout::columns},
          {QStringLiteral("items"), items}};
}

void WidgetBook::write(const std::vector<WidgetPlace>& places) const {
  // Failures leave the list in memory authoritative.
  Files::writeAtomic(file_, format(places));
}
