#include "windows/assign_root.h"

#include <QEvent>

AssignRoot::AssignRoot(QWidget* parent) : QWidget(parent) {}

bool AssignRoot::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) && onLayout) onLayout();
  return handled;
}

void AssignRoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (onLayout) onLayout();
}
