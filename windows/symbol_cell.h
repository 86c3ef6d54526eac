#pragma once

#include <QStyledItemDelegate>

// One symbol of the picker's grid: the symbol at 20 px in the text colour,
// centred in a 44 × 44 cell; the tool tip is its name.
class SymbolCell final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  static constexpr int side = 44;

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
