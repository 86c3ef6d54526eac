#pragma once

#include <QByteArray>
#include <QImage>

// PNG files of the status item's pictures, written without Qt's image
// writer: that one loads every image-format plugin Qt has (and Qt SVG and
// the libraries behind them) to ask each whether it writes PNG, and keeps
// them mapped for the whole run.
namespace StatusPng {

// `image` as a PNG file of 8-bit RGBA, unfiltered; empty for a null image.
QByteArray encode(const QImage& image);

}  // namespace StatusPng
