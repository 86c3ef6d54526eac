#pragma once

#include <QImage>
#include <QRect>
#include <QRectF>
#include <QString>

#include <optional>
#include <vector>

// One installed application: its display name (never empty) and the absolute
// path of its desktop entry, which is also the item id of its button.
struct InstalledProgram {
  QString name;
  QString path;
};

// The applications of this computer: the desktop entries of the XDG data
// folders, their names, their launch and their button pictures.
namespace ProgramCatalog {

// Every shown application, sorted by name (the locale's case-insensitive
// order, stable). Reads the file system on the calling thread.
std::vector<InstalledProgram> installed();

// The display name of a path: a desktop entry's localized Name, else the
// file's name without ".desktop". Empty for an empty path. Any thread.
QString name(const QString& path);

// Runs the application of a desktop entry (its Exec, no shell, detached) or
// opens any other existing path with the desktop's handler. False when the
// path is empty or missing, or nothing could be started. Main thread.
bool launch(const QString& path);

// The button picture of a path (256 × 256 JPEG, standard Base64), cached
// for the life of the process once drawn. Draws on the main thread: from
// any other thread it waits for the main thread. None when it cannot draw.
std::optional<QString> iconJPEG(const QString& path);

// The picture of a path for the settings windows: the same icon as
// iconJPEG's, fitted into a transparent square of `pixels`. Null when the
// path is missing or nothing can be drawn. Any thread.
QImage icon(const QString& path, int pixels);

// Steps of the drawing, open to tests.
// The box of the pixels whose alpha is 25 or more; the whole image when none is.
QRect visibleBox(const QImage& canvas);
// The square around a box, as large as its longer side, kept inside the canvas.
QRectF squareAround(const QRect& box, int canvasSide);
// The 256 × 256 picture on white of a 512 × 512 icon canvas.
QImage pictureOf(const QImage& canvas);

}  // namespace ProgramCatalog
