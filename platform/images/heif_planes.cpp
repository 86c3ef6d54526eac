/*
 * Turns decoded picture planes into a small RGB image. Each plane is first averaged down to one
 * common grid, whatever its own size, and only then are the samples scaled to a common range and
 * converted pixel by pixel. A last smooth scaling brings the result to the exact size wanted.
 * Averaging before converting keeps the floating-point colour work proportional to the small
 * picture, not to the photo.
 */
#include "platform/images/heif_planes.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Block boundaries: block i of `count` covers [edges[i], edges[i + 1]) of
// `length` samples, never empty (a plane smaller than the grid repeats).
std::vector<std::pair<int, int>> blocks(int length, int count) {
  // Ten samples in 4 blocks give [0,2), [2,5), [5,7), [7,10), without gaps or overlap. Two samples
  // in 4 blocks give [0,1) twice and [1,2) twice. Both arguments must be at least 1.
  std::vector<std::pair<int, int>> out(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int from = std::min(int(qint64(i) * length / count), length - 1);
    const int to = std::max(from + 1, int(qint64(i + 1) * length / count));
    out[std::size_t(i)] = {from, to};
  }
  return out;
}

// The plane averaged into width × height blocks, in sample units.
std::vector<float> shrink(const HeifPlanes::Plane& p, int width, int height) {
  const auto columns = blocks(p.width, width);
  const auto rows = blocks(p.height, height);
  std::vector<float> out(std::size_t(width) * std::size_t(height));
  std::vector<uint64_t> sums(static_cast<std::size_t>(width));
  const bool wide = p.bits > 8;
  for (int by = 0; by < height; ++by) {
    std::fill(sums.begin(), sums.end(), 0);
    const auto [top, bottom] = rows[std::size_t(by)];
    for (int y = top; y < bottom; ++y) {
      // The stride is in bytes, also for 16-bit samples, and may exceed the width; the 64-bit
      // product keeps large planes from overflowing.
      const uint8_t* line = p.data + qint64(y) * p.stride;
      for (int bx = 0; bx < width; ++bx) {
        const auto [left, right] = columns[std::size_t(bx)];
        uint64_t sum = 0;
        if (wide) {
          const auto* samples = reinterpret_cast<const uint16_t*>(line);
          for (int x = left; x < right; ++x) sum += samples[x];
        } else {
          for (int x = left; x < right; ++x) sum += line[x];
        }
        sums[std::size_t(bx)] += sum;
      }
    }
    for (int bx = 0; bx < width; ++bx) {
      const auto [left, right] = columns[std::size_t(bx)];
      // Blocks are never empty, so the divisor is at least 1.
      out[std::size_t(by) * std::size_t(width) + std::size_t(bx)] =
          float(double(sums[std::size_t(bx)]) / (double(right - left) * double(bottom - top)));
    }
  }
  return out;
}

// Kr and Kb of the luma matrix.
std::pair<double, double> weights(int matrix) {
  // The weight of green is what remains to 1: 0.7152 for matrix 1. Codes not listed, such as 2 for
  // unspecified, fall back to BT.601.
  switch (matrix) {
    case 1: return {0.2126, 0.0722};
    case 4: return {0.30, 0.11};
    case 7: return {0.212, 0.087};
    case 9: case 10: return {0.2627, 0.0593};
    default: return {0.299, 0.114};
  }
}

// The clamp is needed because limited-range samples and the matrix can give values outside 0…1.
int byte(double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

}  // namespace

// Never enlarges, and never lets a side drop to 0: 4000 × 3000 at 256 becomes 256 × 192, while
// 10000 × 10 at 100 becomes 100 × 1.
QSize HeifPlanes::fitted(QSize size, int longest) {
  const int side = std::max(size.width(), size.height());
  if (longest <= 0 || side <= longest) return size;
  const double scale = double(longest) / side;
  return QSize(std::max(1, int(std::lround(size.width() * scale))), std::max(1, int(std::lround(size.height() * scale))));
}

QImage HeifPlanes::picture(const Planes& planes, int longest) {
  const std::size_t needed = planes.kind == Kind::Gray ? 1 : 3;
  if (planes.planes.size() != needed) return {};
  const Plane& first = planes.planes.front();
  const QSize full(first.width, first.height);
  const QSize target = fitted(full, longest);
  // Whole blocks of k × k leave a picture between once and twice the target.
  const int k = std::max(1, std::max(full.width(), full.height()) / std::max(target.width(), target.height()));
  // For 4000 × 3000 and a target of 256 × 192, k is 15 and the blocks make a picture of 266 × 200.
  const int width = std::max(1, full.width() / k), height = std::max(1, full.height() / k);
  std::vector<std::vector<float>> small;
  for (const Plane& plane : planes.planes) small.push_back(shrink(plane, width, height));

  QImage out(width, height, QImage::Format_RGB32);
  if (out.isNull()) return {};
  const double top = double((1 << first.bits) - 1);
  // The limited-range levels are defined for 8 bits and grow with the depth: at 10 bits the unit
  // is 4, so black is 64 and white 940. The first plane's depth is applied to all planes.
  const double unit = double(1 << (first.bits - std::min(first.bits, 8)));
  const bool limited = planes.kind != Kind::Rgb && !planes.colour.fullRange;
  // Samples to 0…1 (luma, R, G, B) or −0.5…0.5 (chroma).
  auto level = [&](float v) { return limited ? (v - 16 * unit) / (219 * unit) : v / top; };
  auto chroma = [&](float v) {
    return limited ? (v - 128 * unit) / (224 * unit) : (v - double(1 << (first.bits - 1))) / top;
  };
  const auto [kr, kb] = weights(planes.colour.matrix);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::size_t i = std::size_t(y) * std::size_t(width) + std::size_t(x);
      double r = 0, g = 0, b = 0;
      if (planes.kind == Kind::Gray) {
        r = g = b = level(small[0][i]);
      } else if (planes.kind == Kind::Rgb) {
        r = level(small[0][i]), g = level(small[1][i]), b = level(small[2][i]);
      } else if (planes.colour.matrix == 0) {
        // Identity: the planes hold green, blue and red.
        g = level(small[0][i]), b = level(small[1][i]), r = level(small[2][i]);
      } else {
        const double l = level(small[0][i]), cb = chroma(small[1][i]), cr = chroma(small[2][i]);
        // Undoes Cr = (R − Y) / (2 (1 − Kr)), and likewise for blue; for BT.601 the factors are
        // 1.402 and 1.772. Green then follows from Y being the weighted sum of all three, so red
        // and blue must be computed first.
        r = l + 2 * (1 - kr) * cr;
        b = l + 2 * (1 - kb) * cb;
        g = (l - kr * r - kb * b) / (1 - kr - kb);
      }
      line[x] = qRgb(byte(r), byte(g), byte(b));
    }
  }
  if (out.size() == target) return out;
  // The target already has the right proportions up to rounding, so the aspect ratio is ignored to
  // hit its size exactly.
  return out.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
