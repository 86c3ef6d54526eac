#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class WidgetBook;

// The widget kinds as check boxes, grouped and described, filtered by a
// search text. Laid out by hand; rebuilt whole by `reload()`. Main thread only.
class WidgetListView final : public QWidget {
  Q_OBJECT

public:
  // One shown kind and whether a group header stands above it.
  struct Row {
    QString id;
    QString group;
    bool header = false;
    bool operator==(const Row&) const = default;
  };

  explicit WidgetListView(WidgetBook& book, QWidget* parent = nullptr);

  // The kinds a search shows, in catalogue order, with their texts in the
  // interface's language of this moment. Blanks around the search and letter
  // case do not count.
  static std::vector<Row> rows(const QString& query);

  void reload();

  QString query;
  // The kind id and whether its box is now ticked.
  std::function<void(const QString&, bool)> onToggle;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  WidgetBook& book_;
  // The width the rows were laid out for, and the descriptions among them.
  int laidOut_ = -1;
  std::vector<QWidget*> details_;
};
