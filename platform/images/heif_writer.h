#pragma once

#include <QImage>
#include <QString>

// HEIC files for tests and benches, which need such files (phones' grids
// among them). Its own library, heif_writer, which the program never links:
// the program only reads them (HeifImage).
namespace HeifWriter {

// How `write` lays a picture out.
struct Layout {
  int tile = 0;           // > 0: a grid of tile × tile pictures, as phones store photos
  QImage thumbnail;       // when not null: stored as the picture's thumbnail
  QString preset;         // the encoder's speed preset ("ultrafast" … "placebo"); its default when empty
};

// Writes `image` as a HEIC file at `quality` (0…100).
bool write(const QImage& image, const QString& path, int quality, const Layout& layout = {});

}  // namespace HeifWriter
