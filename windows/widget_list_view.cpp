/*
 * Shows the catalogue's kinds as rows of a check box and a description, stacked by a running y.
 * rows() filters and groups, reload() deletes the children and builds new ones from its answer,
 * and resizeEvent() afterwards only adjusts widths. The ticks are read from the book at each
 * rebuild; a click is passed to `onToggle` and changes nothing in the book here.
 */
#include "windows/widget_list_view.h"

#include "language/tongue.h"
#include "widgets/widget_book.h"
#include "widgets/widget_catalog.h"
#include "widgets/widget_words.h"

#include <QCheckBox>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr int kLeft = 8;
constexpr int kDetailLeft = 26;
// kDetailLeft less kLeft, so a description ends at the same right edge as its box.
constexpr int kDetailInset = 18;
constexpr int kMinimumRow = 300;
constexpr int kNamePixels = 13;

int rowWidth(int width) { return std::max(width - 16, kMinimumRow); }

QLabel* label(QWidget* parent, const QString& text, int pixels, bool bold) {
  auto* shown = new QLabel(parent);
  // Set before the text, so a "<" in it is never taken for rich text.
  shown->setTextFormat(Qt::PlainText);
  shown->setText(text);
  QFont font = shown->font();
  font.setPixelSize(pixels);
  font.setBold(bold);
  shown->setFont(font);
  // The role, not a copied colour, so a later palette reaches it.
  shown->setForegroundRole(QPalette::PlaceholderText);
  return shown;
}

}  // namespace

WidgetListView::WidgetListView(WidgetBook& book, QWidget* parent) : QWidget(parent), book_(book) {
  setObjectName(QStringLiteral("list"));
  resize(300, 400);
}

std::vector<WidgetListView::Row> WidgetListView::rows(const QString& query) {
  const QString term = query.trimmed().toLower();
  std::vector<Row> shown;
  QString previous;
  for (const WidgetKind& kind : WidgetCatalog::all()) {
    const QString group = WidgetWords::group(kind.id);
    const bool match = term.isEmpty() || WidgetWords::name(kind.id).toLower().contains(term) ||
                       group.toLower().contains(term) || WidgetWords::detail(kind.id).toLower().contains(term) ||
                       kind.id.contains(term);
    if (!match) continue;
    // `previous` is the group of the last kind shown, not of the last one looked at: when a
    // group's first kind is filtered out, the header still stands above its second. A group split
    // up in the catalogue would get a header for each part.
    shown.push_back({kind.id, group, shown.empty() || group != previous});
    previous = group;
  }
  return shown;
}

void WidgetListView::reload() {
  // Boxes are deleted at once: a tick reaches the window through a posted task,
  // never from inside the box's own signal.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) delete child;
  // The pointers in it went with the children deleted above.
  details_.clear();
  laidOut_ = width();
  const int w = rowWidth(laidOut_);
  const int detailWidth = w - kDetailInset;
  int y = 8;
  for (const Row& row : rows(query)) {
    if (row.header) {
      label(this, row.group, 13, true)->setGeometry(kLeft, y, w, 18);
      y += 24;
    }
    auto* box = new QCheckBox(this);
    box->setObjectName(row.id);
    // A button reads "&" as a mnemonic mark.
    box->setText(WidgetWords::name(row.id).replace(QLatin1Char('&'), QStringLiteral("&&")));
    QFont name = box->font();
    name.setPixelSize(kNamePixels);
    box->setFont(name);
    box->setChecked(book_.contains(row.id));
    box->setGeometry(kLeft, y, w, 20);
    // clicked(), unlike toggled(), is not raised by setChecked(), so filling the list reports
    // nothing. The id is copied because `row` ends with the loop.
    connect(box, &QCheckBox::clicked, this, [this, id = row.id](bool on) {
      if (onToggle) onToggle(id, on);
    });
    QLabel* detail = label(this, WidgetWords::detail(row.id), 11, false);
    detail->setWordWrap(true);
    const int needed = detail->heightForWidth(detailWidth);
    // 32 stands in when the label names no height.
    const int d = needed > 0 ? needed : 32;
    detail->setGeometry(kDetailLeft, y + 20, detailWidth, d);
    details_.push_back(detail);
    // 20 for the box, d for the description and 6 of gap: with d 28 the next row starts 54 lower.
    y += d + 26;
  }
  if (findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty()) {
    label(this, L(QStringLiteral("Keine Widgets"), QStringLiteral("No widgets")), 13, false)
        ->setGeometry(kLeft, 12, w, 20);
    y = 40;
  }
  // Children added to a parent that is already visible stay hidden until shown.
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) child->show();
  resize(std::max(320, width()), y + 12);
}

void WidgetListView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Measured against the width the rows were laid out for: the resize a
  // hidden view receives when it first shows carries no old size.
  if (std::abs(event->size().width() - laidOut_) <= 1) return;
  laidOut_ = event->size().width();
  const int w = rowWidth(laidOut_);
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    const bool detail = std::find(details_.begin(), details_.end(), child) != details_.end();
    child->resize(detail ? w - kDetailInset : w, child->height());
  }
}
