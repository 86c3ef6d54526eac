#include "windows/bring_forward.h"

#include <QWidget>

void bringForward(QWidget& window) {
  window.show();
  window.raise();
  window.activateWindow();
}
