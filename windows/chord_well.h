#pragma once

#include "typing/key_chord.h"

#include <QWidget>

#include <functional>

// Records one keyboard shortcut: click it, press the keys, and it shows the
// chord and hands it over. While it has the focus it takes every chord
// before any shortcut can, Tab and Shift+Tab included.
class ChordWell final : public QWidget {
public:
  explicit ChordWell(QWidget* parent = nullptr);

  std::function<void(const KeyChord&)> onChord;

  // Back to the idle prompt, looked up now.
  void showIdle();
  const QString& text() const { return text_; }
  bool prompting() const { return prompting_; }

  QSize sizeHint() const override;

protected:
  bool event(QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  bool take(const QKeyEvent& event);

  QString text_;
  bool prompting_ = true;
};
