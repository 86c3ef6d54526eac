/*
 * Lays out, paints and switches one checkable list row without keeping any state of its own.
 * Everything comes from the style option and the model index: parts() turns the row rectangle into
 * places for box, picture and name, and paint() fills them. editorEvent() writes the flipped check
 * state to the model, and the next paint reads back whatever the model then reports.
 */
#include "windows/pick_cell.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

QStyle* styleOf(const QStyleOptionViewItem& option) {
  return option.widget ? option.widget->style() : QApplication::style();
}

}  // namespace

// Worked out left to right, then mirrored inside the row. For a row at x 0, 400 px wide, with a 16
// px indicator, the box starts at 12, the icon at 36 and the name at 74 with 314 px.
PickCell::Parts PickCell::parts(const QStyleOptionViewItem& option) {
  const QRect row = option.rect;
  QStyle* style = styleOf(option);
  const int bw = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
  const int bh = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
  const auto mirrored = [&](const QRect& r) { return QStyle::visualRect(option.direction, row, r); };
  const QRect box(row.left() + 12, row.center().y() - bh / 2, bw, bh);
  const QRect icon(box.right() + 1 + 8, row.center().y() - iconSide / 2, iconSide, iconSide);
  const int nameLeft = icon.right() + 1 + 10;
  // QRect::right() is the last pixel inside, hence each + 1. The lower bound of 0 keeps a very
  // narrow row from giving a negative width.
  const QRect name(nameLeft, row.top(), std::max(0, row.right() + 1 - 12 - nameLeft), row.height());
  return {mirrored(box), mirrored(icon), mirrored(name)};
}

void PickCell::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  HoverCell::paint(painter, option, index);
  const Parts p = parts(option);
  QStyleOptionButton box;
  box.rect = p.box;
  box.state = QStyle::State_Enabled |
              (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
  box.palette = option.palette;
  styleOf(option)->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
  const QImage icon = index.data(Qt::DecorationRole).value<QImage>();
  // Without a picture its place stays blank, so names line up in every row.
  if (!icon.isNull()) {
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(QRectF(p.icon), icon);
    painter->restore();
  }
  QFont font = option.font;
  font.setPixelSize(13);
  painter->save();
  painter->setFont(font);
  painter->setPen(option.palette.color(QPalette::WindowText));
  const QString name = QFontMetrics(font).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, p.name.width());
  // A painter aligns by the text's own direction, not the row's: the name
  // must start beside the picture in either direction.
  const Qt::Alignment start = QStyle::visualAlignment(option.direction, Qt::AlignLeading) | Qt::AlignAbsolute;
  painter->drawText(p.name, int(start | Qt::AlignVCenter | Qt::TextSingleLine), name);
  painter->restore();
}

QSize PickCell::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), rowHeight);
}

bool PickCell::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem&,
                           const QModelIndex& index) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // Press and double click only claim the left button; the state changes on release.
      return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
      if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
      const bool on = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
      model->setData(index, on ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
      return true;
    }
    default:
      return false;
  }
}
