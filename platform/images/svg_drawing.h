#pragma once

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>

class QPainter;

// What the SVG module provides: draws the picture at `path` into the rect that
// `place` gives for the picture's natural size. False when the file is no
// valid SVG. The module is a library of its own, opened on first use, so the
// program does not carry Qt's SVG renderer while it draws none.
extern "C" {
using DrawSvg = bool(QPainter& painter, const QString& path, const std::function<QRectF(QSizeF natural)>& place);
}
inline constexpr char kDrawSvg[] = "zantovelDrawSvg";
