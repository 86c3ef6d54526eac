#include "windows/hover_cell.h"

#include <QPainter>

bool HoverCell::hovered(const QStyleOptionViewItem& option) {
  return option.state.testFlag(QStyle::State_MouseOver) && option.state.testFlag(QStyle::State_Active);
}

void HoverCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const {
  if (!hovered(option)) return;
  QColor tint = option.palette.color(QPalette::WindowText);
  tint.setAlphaF(0.06f);
  painter->fillRect(option.rect, tint);
}
