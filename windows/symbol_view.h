#pragma once

#include <QImage>
#include <QPalette>
#include <QWidget>

// A symbol drawn in one palette colour, fitted into the view; the colour is
// read when it paints, so a palette switch recolours it.
class SymbolView final : public QWidget {
public:
  explicit SymbolView(QPalette::ColorRole role, QWidget* parent = nullptr);

  void setImage(const QImage& image);
  const QImage& image() const { return image_; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QPalette::ColorRole role_;
  QImage image_;
};
