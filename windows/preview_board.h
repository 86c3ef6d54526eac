#pragma once

#include <QImage>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <vector>

// A paged picture of a phone's button grid. Cards are dragged within the
// shown page (the pointer is followed by hand, the drag never leaves the
// view) while the others glide to the slots they will take, and closed with
// their badge. It changes no data: it reports through onReorder and onRemove
// and expects new items in answer.
class PreviewBoard final : public QWidget {
public:
  struct Item {
    QString id;
    QString name;
    QImage icon;
  };

  explicit PreviewBoard(QWidget* parent = nullptr);

  const std::vector<Item>& items() const { return items_; }
  // Cards jump to their slots; a drag under way goes on with the same card,
  // or ends without a report on release when that card is gone.
  void setItems(std::vector<Item> items);
  int columns() const { return columns_; }
  int rows() const { return rows_; }
  void setColumns(int columns);
  void setRows(int rows);
  int page() const { return page_; }
  // Shows the page of the first card with that id.
  void reveal(const QString& id);

  // (moved id, id it goes before; empty: the end).
  std::function<void(const QString&, const QString&)> onReorder;
  std::function<void(const QString&)> onRemove;

  // The state of a drag, for tests and the benchmark.
  bool dragging() const { return drag_.has_value(); }
  int gap() const { return gap_; }
  std::optional<QPointF> place(int item) const;
  bool gliding() const { return glide_.isActive(); }
  void tick();

  // The card area and the page strip.
  QSizeF area() const;
  QRectF slotRect(int slot) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  int perPage() const;
  int pageCount() const;
  void clampPage();
  void paintCard(QPainter& painter, const Item& item, const QRectF& rect, bool lifted, bool showClose) const;
  void paintShadow(QPainter& painter, const QRectF& card);

  std::vector<Item> items_;
  int columns_ = 2;
  int rows_ = 3;
  int page_ = 0;
  std::optional<int> drag_;  // −1 once the dragged card left the items
  QString dragId_;
  int gap_ = 0;
  QPointF dragOffset_;
  QPointF anchor_;
  std::map<int, QPointF> places_;
  QTimer glide_;
  QImage shadow_;  // the last drawn shadow, kept for its size
};
