#pragma once

#include <QWidget>

class QLabel;

// The rounded card behind each half of the program-assignment window: a
// header row, a separator line, the content and the label shown over an
// empty content. Colours come from the palette when it paints; the content
// lies inside the border, clipped to the rounded corners.
class CardView final : public QWidget {
public:
  CardView(QWidget* header, QWidget* content, QLabel* empty, QWidget* parent = nullptr);

  // A header row: the theme symbol, the title and, when given, a count at the
  // trailing edge.
  static QWidget* header(const QString& symbol, QLabel* title, QLabel* count);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

private:
  void place();

  QWidget* header_;
  QWidget* content_;
  QLabel* empty_;
};
