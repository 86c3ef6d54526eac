#include "machine/now_playing.h"
#include "machine/now_playing_private.h"
#include "machine/now_playing_testing.h"

#include "platform/core/own_copy.h"
#include "platform/web/http.h"

#include <QStringDecoder>
#include <QTextBoundaryFinder>
#include <QUrl>

#include <array>
#include <mutex>
#include <thread>

namespace {

constexpr double kDownloadSeconds = 4.5;
// Search answers and pictures larger than this are not taken.
constexpr qsizetype kMaxDownload = 8 * 1024 * 1024;
constexpr int kMaxTerms = 80;

// Cut off a title before searching, in this order, whatever their letter case.
constexpr std::array kTitleSuffixes{
    " (Official Music Video)", " (Official Video)", " (Official Audio)", " (Lyric Video)", " (Lyrics)",
    " (Audio)",                " [Official Video]", " - YouTube",        " | YouTube",
};

struct Services {
  QString first = QStringLiteral("https://itunes.apple.com");
  QString second = QStringLiteral("https://api.deezer.com");
  QString artPrefix = QStringLiteral("https://");
};

// One track at a time: a lookup for a new key discards the previous result.
// The memory outlives every lookup thread (it is never destroyed).
struct Memory {
  std::mutex lock;  // guards everything below; never held across a lookup or a download
  QString key;
  std::optional<QByteArray> jpeg;  // absent: no result yet; empty: nothing was found
  bool pending = false;
  Services services;
};

Memory& memory() {
  static Memory* const m = new Memory;
  return *m;
}

Services services() {
  Memory& m = memory();
  std::lock_guard guard(m.lock);
  return m.services;
}

QString coverKey(const QString& title, const QString& artist) { return artist + QLatin1Char('\n') + title; }

// The first `count` characters as a reader sees them (no half of a pair).
QString firstCharacters(const QString& text, int count) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  for (int i = 0; i < count; ++i)
    if (finder.toNextBoundary() < 0) return text;
  return text.left(finder.position());
}

qsizetype characterCount(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  qsizetype n = 0;
  while (finder.toNextBoundary() >= 0) ++n;
  return n;
}

// Only a complete answer with status 200 counts: an error page is no picture
// and no search result.
std::optional<QByteArray> download(const QUrl& url) {
  const auto answer = Http::get(url, kDownloadSeconds, kMaxDownload);
  if (!answer || answer->status != 200) return std::nullopt;
  return answer->body;
}

std::optional<QString> downloadText(const QString& address) {
  const QUrl url = QUrl::fromEncoded(address.toUtf8(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
  const auto bytes = download(url);
  if (!bytes) return std::nullopt;
  QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decode(*bytes);
  if (decode.hasError()) return std::nullopt;
  return text;
}

QString queryValue(const QString& terms) { return QString::fromLatin1(QUrl::toPercentEncoding(terms)); }

std::optional<QUrl> artAddress(const QString& value, const QString& prefix) {
  if (!value.startsWith(prefix)) return std::nullopt;
  const QUrl url(value, QUrl::StrictMode);
  if (!url.isValid()) return std::nullopt;
  return url;
}

std::optional<QUrl> itunesArt(const QString& terms) {
  const Services s = services();
  const auto text =
      downloadText(s.first + QStringLiteral("/search?term=") + queryValue(terms) + QStringLiteral("&entity=song&limit=1"));
  if (!text) return std::nullopt;
  QString value = NowPlaying::jsonString(*text, QStringLiteral("artworkUrl100"));
  value.replace(QStringLiteral("100x100bb"), QStringLiteral("600x600bb"));
  return artAddress(value, s.artPrefix);
}

std::optional<QUrl> deezerArt(const QString& terms) {
  const Services s = services();
  const auto text = downloadText(s.second + QStringLiteral("/search?q=") + queryValue(terms) + QStringLiteral("&limit=1"));
  if (!text) return std::nullopt;
  QString value = NowPlaying::jsonString(*text, QStringLiteral("cover_xl"));
  if (!value.startsWith(s.artPrefix)) value = NowPlaying::jsonString(*text, QStringLiteral("cover_big"));
  return artAddress(value, s.artPrefix);
}

std::optional<QByteArray> pictureAt(const std::optional<QUrl>& url) {
  if (!url) return std::nullopt;
  const auto bytes = download(*url);
  if (!bytes) return std::nullopt;
  auto jpeg = NowPlaying::picture(*bytes);
  if (!jpeg || jpeg->isEmpty()) return std::nullopt;
  return jpeg;
}

// The track's own remote picture first, then the two search services.
std::optional<QByteArray> fetchCover(const QString& title, const QString& artist, const QString& artUrl) {
  if (!artUrl.isEmpty())
    if (auto own = pictureAt(QUrl(artUrl, QUrl::StrictMode))) return own;
  const QString terms = NowPlaying::searchTerms(title, artist);
  if (characterCount(terms) < 2) return std::nullopt;
  if (auto found = pictureAt(itunesArt(terms))) return found;
  return pictureAt(deezerArt(terms));
}

}  // namespace

QString NowPlaying::searchTerms(const QString& title, const QString& artist) {
  QString t = title;
  for (const char* suffix : kTitleSuffixes) {
    const qsizetype at = t.indexOf(QLatin1String(suffix), 0, Qt::CaseInsensitive);
    if (at >= 0) t.truncate(at);
  }
  t = t.trimmed();
  QString a = artist.trimmed();
  const QString dash = QStringLiteral(" - ");
  if (a.isEmpty() && t.contains(dash)) {
    const qsizetype at = t.indexOf(dash);
    a = t.left(at).trimmed();
    t = t.mid(at + dash.size()).trimmed();
  }
  return firstCharacters(a + QLatin1Char(' ') + t, kMaxTerms).trimmed();
}

QString NowPlaying::jsonString(const QString& text, const QString& key) {
  const QString opening = QLatin1Char('"') + key + QStringLiteral("\":\"");
  const qsizetype at = text.indexOf(opening);
  if (at < 0) return {};
  const qsizetype start = at + opening.size();
  const qsizetype end = text.indexOf(QLatin1Char('"'), start);
  if (end < 0) return {};
  return text.mid(start, end - start).replace(QStringLiteral("\\/"), QStringLiteral("/"));
}

std::optional<QByteArray> NowPlaying::Private::knownCover(const QString& key) {
  Memory& m = memory();
  std::lock_guard guard(m.lock);
  if (key == m.key && m.jpeg && !m.jpeg->isEmpty()) return m.jpeg;
  return std::nullopt;
}

void NowPlaying::Private::ensureCover(const QString& title, const QString& artist, const QString& artUrl) {
  const QString key = coverKey(title, artist);
  Memory& m = memory();
  {
    std::lock_guard guard(m.lock);
    if (key == m.key && (m.pending || m.jpeg)) return;
    m.key = key;
    m.jpeg.reset();
    m.pending = true;
  }
  // The words get text of their own: shared with the caller's reading, the
  // last of them could be let go on either thread, through reference counts
  // the race checker does not see inside Qt.
  std::thread([key = key, title = ownCopy(title), artist = ownCopy(artist), artUrl = ownCopy(artUrl)]() mutable {
    std::optional<QByteArray> result = fetchCover(title, artist, artUrl);
    Memory& m = memory();
    std::lock_guard guard(m.lock);
    m.pending = false;
    if (m.key == key) m.jpeg = std::move(result).value_or(QByteArray());
    // The key shares its text with the memory's; letting it go under the
    // lock orders its last use before the next change of the memory.
    key = title = artist = artUrl = QString();
    result.reset();
  }).detach();
}

void NowPlaying::Private::forgetCover() {
  Memory& m = memory();
  std::lock_guard guard(m.lock);
  m.key.clear();
  m.jpeg.reset();
  m.pending = false;
}

void NowPlaying::Testing::setServices(const QString& first, const QString& second, const QString& artPrefix) {
  Memory& m = memory();
  std::lock_guard guard(m.lock);
  m.services = {first, second, artPrefix};
}

bool NowPlaying::Testing::coverPending() {
  Memory& m = memory();
  std::lock_guard guard(m.lock);
  return m.pending;
}
