#pragma once

#include <QWidget>

#include <functional>

// The program-assignment window itself: it places nothing on its own and
// hands every resize and layout request to `onLayout`.
class AssignRoot final : public QWidget {
public:
  explicit AssignRoot(QWidget* parent = nullptr);

  std::function<void()> onLayout;

protected:
  bool event(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
};
