#pragma once

#include <QImage>
#include <QSize>

#include <cstdint>
#include <vector>

// A decoded picture in its stored form (luma and chroma planes, or grey, or
// separate red, green and blue) turned into a small RGB picture: each plane
// is averaged down in whole blocks first, so the colour conversion and the
// final smooth scaling see less than twice the sides of the result (so up to
// four times its pixels).
namespace HeifPlanes {

struct Plane {
  const uint8_t* data = nullptr;
  int stride = 0;  // bytes per row
  int width = 0;
  int height = 0;
  int bits = 8;  // significant bits; beyond 8 a sample takes two bytes
};

enum class Kind { YCbCr, Gray, Rgb };

// How YCbCr is meant (the nclx colour description; ISO/IEC 23091-2 codes).
struct Colour {
  int matrix = 6;  // BT.601, what libheif assumes without a description
  bool fullRange = true;
};

struct Planes {
  Kind kind = Kind::YCbCr;
  std::vector<Plane> planes;  // Y, Cb, Cr / Y / R, G, B
  Colour colour;
};

// `size` with its longer side brought down to `longest` (sides rounded,
// at least 1); unchanged when it is no longer, or when `longest` is 0.
QSize fitted(QSize size, int longest);

// The picture, at most `longest` pixels on its longer side (0: full size);
// a null image when the planes do not describe one.
QImage picture(const Planes& planes, int longest);

}  // namespace HeifPlanes
