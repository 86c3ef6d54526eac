#pragma once

#include <QStyledItemDelegate>

// A table row that takes a faint tint while the pointer is over it and its
// window is the active one. The view must track the mouse (QAbstractItemView
// sets the hover state of its rows itself).
class HoverCell : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  static bool hovered(const QStyleOptionViewItem& option);
};
