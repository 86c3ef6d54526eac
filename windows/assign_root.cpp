/*
 * Leaves the placing of its contents to the onLayout callback, which runs after Qt's own handling
 * of a resize, a layout request or a change of direction.
 */
#include "windows/assign_root.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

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

void AssignRoot::open(QSize size, QSize minimum) {
  resize(size);
  setMinimumSize(minimum);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
  }
}

void AssignRoot::dropMinimize() {
  // Changing the flags hides a window already on screen, so call this before show() or show it
  // again afterwards.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMaximizeButtonHint);
}

void AssignRoot::closeEvent(QCloseEvent* event) {
  // The window and its state stay for the next show().
  event->ignore();
  // With onClose set, nothing here hides the window; that is left to the callback.
  if (onClose) onClose();
  else hide();
}
