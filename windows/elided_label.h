#pragma once

#include <QLabel>

// A one-line label that ends in "…" where its text is wider than the label,
// instead of cutting it mid-word. `text()` keeps the whole text.
class ElidedLabel final : public QLabel {
public:
  using QLabel::QLabel;

protected:
  void paintEvent(QPaintEvent* event) override;
};
