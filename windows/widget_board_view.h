#pragma once

#include "widgets/widget_place.h"

#include <QPointF>
#include <QRectF>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class WidgetBook;

// One page of the phone's widget board: a 12 × 6 grid of 36-point cells with
// the placed widgets as cards. Dragging a card moves it by whole cells; dragging
// its lower right corner resizes it. Every step goes to the book at once; the
// end of a drag is reported through `onChange`. Main thread only.
class WidgetBoardView final : public QWidget {
  Q_OBJECT

public:
  static constexpr double cell = 36;
  static constexpr double margin = 8;

  // A card under the pointer and whether the pointer is on its resize corner.
  struct Grab {
    WidgetPlace place;
    bool resize = false;
  };

  explicit WidgetBoardView(WidgetBook& book, QWidget* parent = nullptr);

  // Repaints the board from the book (its size is fixed).
  void reload();

  std::function<void()> onChange;

  // The card of a place, in view coordinates. Computed in double, so any
  // position a hand-edited file holds stays finite and never overflows.
  static QRectF cardRect(const WidgetPlace& place);
  // The top card of `page` under `point`: the one later in the list wins.
  static std::optional<Grab> hit(const std::vector<WidgetPlace>& places, qint64 page, QPointF point);
  // A pointer distance in whole cells, halves away from zero.
  static qint64 cells(double delta);
  // `origin` moved (or, for `resize`, grown) by whole cells, saturating at the
  // limits of the integer type instead of wrapping.
  static WidgetPlace stepped(const WidgetPlace& origin, qint64 dx, qint64 dy, bool resize);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  struct Drag {
    WidgetPlace origin;
    QPointF start;
    bool resize = false;
  };

  WidgetBook& book_;
  std::optional<Drag> drag_;
};
