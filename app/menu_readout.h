#pragma once

#include <QWidgetAction>

// A menu line to be read, not chosen (the pairing code): in a menu we draw
// it is a line in the style's text colour that neither lights up under the
// pointer nor closes the menu when clicked; in a menu the panel draws from
// our export it is an entry in its normal colour that does nothing. A
// disabled entry would be greyed out in both, too faint to read off.
class MenuReadout final : public QWidgetAction {
public:
  explicit MenuReadout(QObject* parent = nullptr);

protected:
  QWidget* createWidget(QWidget* parent) override;
};
