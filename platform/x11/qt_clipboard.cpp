#include "platform/x11/qt_clipboard.h"

#include "platform/core/xdg.h"
#include "platform/desktop/graphical_session.h"
#include "platform/x11/selection.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

namespace {

constexpr qint64 timeBudgetMs = 1500;
constexpr int ownerAnswerMs = 500;
constexpr qsizetype sizeBudget = 64 * 1024 * 1024;
// The image form Qt keeps for itself; the image is saved as an image instead.
const QString qtImageFormat = QStringLiteral("application/x-qt-image");

}  // namespace

Clipboard::Contents QtClipboard::save() {
  Contents contents;
  QClipboard* board = QGuiApplication::clipboard();
  if (!board) return contents;
  // Qt waits five seconds for every request to a silent owner; we ask first.
  if (!board->ownsClipboard() && !XSelection::ownerAnswers(ownerAnswerMs)) return contents;
  QElapsedTimer clock;
  clock.start();
  const QMimeData* data = board->mimeData();
  if (!data) return contents;
  qsizetype size = 0;
  for (const QString& format : data->formats()) {
    if (clock.elapsed() > timeBudgetMs) break;
    if (format == qtImageFormat) continue;
    QByteArray bytes = data->data(format);
    // Nothing came (or the owner did not answer in time): nothing to keep.
    if (bytes.isEmpty() || size + bytes.size() > sizeBudget) continue;
    size += bytes.size();
    contents.formats.emplace_back(format, std::move(bytes));
  }
  if (data->hasImage() && clock.elapsed() <= timeBudgetMs) {
    QImage image = qvariant_cast<QImage>(data->imageData());
    if (!image.isNull() && size + image.sizeInBytes() <= sizeBudget) contents.image = std::move(image);
  }
  return contents;
}

bool QtClipboard::restore(const Contents& contents) {
  QClipboard* board = QGuiApplication::clipboard();
  if (!board) return false;
  if (contents.empty()) {
    board->clear();
    return true;
  }
  auto* data = new QMimeData;
  for (const auto& [format, bytes] : contents.formats) data->setData(format, bytes);
  if (contents.image) data->setImageData(*contents.image);
  board->setMimeData(data);
  return true;
}

bool QtClipboard::setText(const QString& text) {
  QClipboard* board = QGuiApplication::clipboard();
  if (!board) return false;
  board->clear();
  board->setText(text);
  // Reading back shows whether the text really landed (another owner may
  // have kept the clipboard, or there may be no clipboard at all).
  return board->text() == text;
}

// A Wayland compositor hands the clipboard only to the client with the
// keyboard focus, and Qt's read-back then shows our own text all the same.
// Through XWayland, GNOME takes every X11 clipboard over to the Wayland
// side; KDE Plasma's KWin only while an X11 window is active, so there the
// focused Wayland program would paste something else.
bool QtClipboard::ownableWithoutFocus() {
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland"))) return false;
  return !GraphicalSession::waylandSession() ||
         !Xdg::currentDesktopIs(QStringLiteral("KDE"), Qt::CaseSensitive);
}
