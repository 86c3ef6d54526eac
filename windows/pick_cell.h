#pragma once

#include "windows/hover_cell.h"

// One row of the installed-program table: check box, 28 px icon and the
// name, cut at its end. A left click anywhere on the row switches the box
// through the model's setData (Qt::CheckStateRole).
class PickCell final : public HoverCell {
public:
  using HoverCell::HoverCell;

  static constexpr int rowHeight = 44;
  static constexpr int iconSide = 28;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

  // The parts of a row, left to right before any mirroring.
  struct Parts {
    QRect box, icon, name;
  };
  static Parts parts(const QStyleOptionViewItem& option);
};
