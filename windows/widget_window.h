#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QWidget;
class WidgetBook;
class WidgetBoardView;
class WidgetListView;

// The widget window: the kinds as a searchable list of check boxes on the left,
// one page of the board on the right. Every tick and drag is stored in the
// book at once and announced through `onChange`; closing only hides the
// window. Nothing is built before the first `show()`. Main thread only.
class WidgetWindow final : public QObject {
  Q_OBJECT

public:
  // Where the controls sit in a content area of `size` (top-left origin). The
  // note and the board grow with the width, the list and the board with the
  // height; the rest keeps its place at the top.
  struct Frames {
    QRect note, search, list, board, pageLabel, back, forward;
  };
  static Frames frames(QSize size);

  // `prepare` runs a kind's data-source setup before it is ticked on; the
  // program passes WidgetBook::shared() and WidgetAccess::prepare. (No default
  // arguments: Qt's meta type would make every user of the class link the
  // real setup.)
  WidgetWindow(WidgetBook& book, std::function<bool(const QString&)> prepare);
  ~WidgetWindow() override;

  // Builds the window on first use, refreshes list, page and board and brings
  // the window to the front.
  void show();
  // Shows the texts in the current language; nothing before the first show().
  void applyLanguage();

  // After a tick on or off, and when a drag on the board ended.
  std::function<void()> onChange;

  // The window once built; for tests and accessibility.
  QWidget* window() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void build();
  void paint();
  void layOut();
  void refreshPage();
  void stepPage(int step);
  void searchChanged();
  void toggle(const QString& id, bool on);
  void scrollListToTop();

  WidgetBook& book_;
  std::function<bool(const QString&)> prepare_;
  std::unique_ptr<QWidget> window_;
  QLabel* note_ = nullptr;
  QLineEdit* search_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QScrollArea* boardScroll_ = nullptr;
  WidgetListView* list_ = nullptr;
  WidgetBoardView* board_ = nullptr;
  QLabel* pageLabel_ = nullptr;
  QPushButton* pageBack_ = nullptr;
  QPushButton* pageForward_ = nullptr;
};
