#pragma once

#include <QByteArray>

#include <optional>
#include <vector>

// The few ISO base-media boxes that test pictures need: one coded picture
// taken out of a HEIF file libheif wrote, and several of them put together as
// one grid picture with a thumbnail, the way phones store their photos (tiles
// of 512 × 512). libheif itself writes no grids. For tests and benches.
namespace HeifBoxes {

struct Coded {
  QByteArray config;  // the whole hvcC box
  QByteArray colour;  // the whole colr box; empty when the file had none
  QByteArray data;    // the coded picture
  quint32 width = 0;
  quint32 height = 0;
};

// The primary picture of a HEIF file; none when the file is not one that
// libheif wrote with a single HEVC picture.
std::optional<Coded> primary(const QByteArray& file);

// A HEIF file whose primary picture is `tiles` (all of one size, row by row,
// `columns` to a row) cut to width × height, with `thumbnail` as its
// thumbnail when given.
QByteArray grid(const std::vector<Coded>& tiles, int columns, quint32 width, quint32 height,
                const std::optional<Coded>& thumbnail);

}  // namespace HeifBoxes
