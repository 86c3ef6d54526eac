/*
 * Routes resizes, layout requests and direction changes to one layout callback, each after
 * QWidget's own handling.
 */
#include "windows/window_root.h"

#include <QCloseEvent>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

WindowRoot::WindowRoot(QWidget* parent) : QWidget(parent) {}

bool WindowRoot::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A direction change need not alter the size, so resizeEvent alone would miss it.
  if ((event->type() == QEvent::LayoutRequest || event->type() == QEvent::LayoutDirectionChange) && onLayout) onLayout();
  return handled;
}

void WindowRoot::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (onLayout) onLayout();
}

void WindowRoot::open(QSize size, QSize minimum) {
  resize(size);
  setMinimumSize(minimum);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // An 800x600 window on a 1920x1040 area at the origin goes to (559, 219).
    move(screen->availableGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
  }
}

void WindowRoot::dropMinimize() {
  // Changing flags hides a visible widget, so show() must follow.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowMaximizeButtonHint);
}

void WindowRoot::closeEvent(QCloseEvent* event) {
  // The window and its state stay for the next show().
  event->ignore();
  // With onClose set, hiding is left to the callback.
  if (onClose) onClose();
  else hide();
}
