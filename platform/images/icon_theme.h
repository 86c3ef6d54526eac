#pragma once

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

// Icons of the freedesktop icon themes: lookup by name in the chosen theme,
// its Inherits chain, then Adwaita and hicolor, then unthemed files in the
// search roots. Every function is safe on any thread: drawing uses QImage,
// QPainter and QSvgRenderer only, never QPixmap or QIcon.
namespace IconTheme {

// The theme searched first (for example what QIcon::themeName() reports on
// the main thread at start-up). Empty: only the fallback themes.
void setThemeName(const QString& name);
QString themeName();

// The folders that hold themes, in search order. By default ~/.icons,
// $XDG_DATA_HOME/icons, each $XDG_DATA_DIRS/icons, /usr/share/icons and
// /usr/share/pixmaps, read afresh from the environment. A non-empty list
// replaces them (tests point it at a fixture theme); an empty list restores
// the default.
void setSearchRoots(const QStringList& roots);

// The file that serves `icon` best at `pixels` × `pixels`: an absolute path
// when that file exists, otherwise the theme file of the nearest size
// (scalable files preferred on a tie, then the larger size). Empty when
// nothing fits. A name with a trailing ".png", ".svg" or ".xpm" is looked up
// without it.
QString find(const QString& icon, int pixels);

// Draws a PNG, XPM or SVG file into a transparent image of `size`
// (ARGB32 premultiplied). IgnoreAspectRatio fills the whole image;
// KeepAspectRatio fits the picture in and centres it. Null when the file
// cannot be read.
QImage renderFile(const QString& path, QSize size,
                  Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

// Draws a file into `target` of a painter on any paint device; false when
// the file cannot be read.
bool paintFile(QPainter& painter, const QRectF& target, const QString& path,
               Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

// find() followed by renderFile(); null when the icon is not found.
QImage render(const QString& icon, QSize size,
              Qt::AspectRatioMode mode = Qt::IgnoreAspectRatio);

// The names of the symbolic icons ("…-symbolic") of the whole search chain,
// without that suffix, each once, sorted by code point.
QStringList symbolicNames();

}  // namespace IconTheme
