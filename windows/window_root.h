#pragma once

#include <QWidget>

#include <functional>

// The top-level widget of each settings window: it places nothing on its
// own and hands every resize and layout request to `onLayout`. Closing it
// never closes it: it runs `onClose`, or hides.
class WindowRoot final : public QWidget {
public:
  explicit WindowRoot(QWidget* parent = nullptr);

  std::function<void()> onLayout;
  std::function<void()> onClose;

  // The opening size and the minimum, both of the client area (the window
  // manager adds the title bar), centred on the screen.
  void open(QSize size, QSize minimum);
  // Titled, closable and resizable, without a minimize button.
  void dropMinimize();

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};
