#pragma once

#include "typing/desk_macro.h"

#include <QWidget>

#include <functional>
#include <utility>
#include <vector>

class QLabel;
class QPushButton;

// The row of on/off buttons for the desk macros above the cards, one per
// macro in DeskMacro::allCases() order, wrapping under its title. It only
// reports a user's click (`clicked`, which setChecked never emits); the window
// sets the buttons' states.
class MacroBar final : public QWidget {
public:
  explicit MacroBar(QWidget* parent = nullptr);

  // (macro id, on) when the user switches a button.
  std::function<void(const QString&, bool)> onToggle;

  const std::vector<std::pair<DeskMacro, QPushButton*>>& buttons() const { return buttons_; }
  QLabel* title() const { return title_; }
  void applyLanguage();

protected:
  void resizeEvent(QResizeEvent* event) override;
  bool event(QEvent* event) override;

private:
  void toggled(QPushButton* button);
  void place();

  std::vector<std::pair<DeskMacro, QPushButton*>> buttons_;
  QLabel* title_;
};
