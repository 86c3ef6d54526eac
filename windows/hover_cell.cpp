#include "windows/hover_cell.h"

#include <QPainter>
#include <QWidget>

bool HoverCell::hovered(const QStyleOptionViewItem& option) {
  // Item views do not mark their rows active, so the window is asked.
  return option.state.testFlag(QStyle::State_MouseOver) && option.widget && option.widget->isActiveWindow();
}

void HoverCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex&) const {
  if (!hovered(option)) return;
  QColor tint = option.palette.color(QPalette::WindowText);
  tint.setAlphaF(0.06f);
  painter->fillRect(option.rect, tint);
}
