/*
 * Lets the user search symbol names and hands the chosen one to onChoose. show() builds the window
 * once, empties the search and runs applyFilter(), as does typing; the filter sets shown_, the
 * count and the grid's model together. A click in the grid is turned back into a name through its
 * row in shown_, so the model must hold the same list. Both a symbol and the program's picture end
 * in choose().
 */
#include "windows/symbol_picker.h"

#include "language/tongue.h"
#include "programs/symbol_catalog.h"
#include "windows/window_root.h"
#include "windows/bring_forward.h"
#include "windows/symbol_cell.h"
#include "windows/window_layout.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStringListModel>

namespace {

// The names in the grid; a tool tip is plain text, Qt would guess rich text.
class SymbolList final : public QStringListModel {
public:
  using QStringListModel::QStringListModel;

  QVariant data(const QModelIndex& index, int role) const override {
    if (role == Qt::ToolTipRole) return QStringListModel::data(index, Qt::DisplayRole).toString().toHtmlEscaped();
    return QStringListModel::data(index, role);
  }
  // Leaves out the editable, selectable and drag flags a string list model has by default, so a
  // double click cannot open an editor on a name.
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
  }
};

// The grid, its cells 8 from every edge: 4 of spacing around each cell and 4
// between the grid's edges and its rows. A scroll area's own contents
// margins are the frame's, which sets them afresh whenever the frame or the
// style changes; the margins around its viewport are its own, and leave the
// scroll bar at the edge.
class SymbolGrid final : public QListView {
public:
  explicit SymbolGrid(QWidget* parent) : QListView(parent) { setViewportMargins(kEdge, kEdge, kEdge, kEdge); }

  static constexpr int kSpacing = 4;
  static constexpr int kEdge = 4;
};

}  // namespace

SymbolPicker::SymbolPicker(QObject* parent) : QObject(parent) {}

// The window has no parent, so it is deleted here together with its widgets.
SymbolPicker::~SymbolPicker() { delete window_; }

void SymbolPicker::build() {
  window_ = new WindowRoot;
  window_->dropMinimize();
  window_->setLayoutDirection(Qt::LeftToRight);
  search_ = new QLineEdit(window_);
  search_->setPlaceholderText(L(QStringLiteral("Suchen: hammer, play, ordner, bauen …"), QString()));
  search_->setClearButtonEnabled(true);
  // textEdited reports the user's edits but not clear() or setText() called from code, which is
  // why show() runs the filter itself.
  connect(search_, &QLineEdit::textEdited, this, &SymbolPicker::applyFilter);
  count_ = new QLabel(window_);
  count_->setTextFormat(Qt::PlainText);
  QFont small = count_->font();
  small.setPixelSize(12);
  count_->setFont(small);
  count_->setForegroundRole(QPalette::PlaceholderText);
  appIcon_ = new QPushButton(L(QStringLiteral("Programmbild"), QString()), window_);
  connect(appIcon_, &QPushButton::clicked, this, [this] { choose(QString()); });
  model_ = new SymbolList(window_);
  grid_ = new SymbolGrid(window_);
  grid_->setViewMode(QListView::IconMode);
  grid_->setMovement(QListView::Static);
  // Rows are laid out again on every resize, so the number of columns follows the window's width.
  grid_->setResizeMode(QListView::Adjust);
  grid_->setUniformItemSizes(true);
  grid_->setSpacing(SymbolGrid::kSpacing);
  // Choosing hangs on the click, not on a change of selection, so clicking the same symbol twice
  // counts both times.
  grid_->setSelectionMode(QAbstractItemView::NoSelection);
  grid_->setFrameShape(QFrame::NoFrame);
  grid_->viewport()->setAutoFillBackground(false);
  // The view does not take ownership of a delegate; as the grid's child it is deleted with it.
  grid_->setItemDelegate(new SymbolCell(grid_));
  grid_->setModel(model_);
  connect(grid_, &QListView::clicked, this, [this](const QModelIndex& index) {
    if (index.isValid() && index.row() < shown_.size()) choose(shown_.at(index.row()));
  });
  window_->setWindowTitle(L(QStringLiteral("Symbol wählen"), QString()));
  window_->open(QSize(760, 640), QSize(560, 420));
  // The callback is not a Qt connection and would not end with the picker; the guarded pointer
  // makes it do nothing then.
  const QPointer<SymbolPicker> self(this);
  window_->onLayout = [self] {
    if (self) self->layout();
  };
  layout();
}

void SymbolPicker::show() {
  if (!window_) build();
  search_->clear();
  applyFilter();
  bringForward(*window_);
}

void SymbolPicker::applyFilter() {
  // Public, so it may be called before the first show(), when the search field is still null.
  if (!window_) return;
  shown_ = SymbolCatalog::matching(search_->text());
  count_->setText(QString::number(shown_.size()) + QLatin1Char(' ') + L(QStringLiteral("Symbole"), QString()));
  model_->setStringList(shown_);
}

void SymbolPicker::choose(const QString& name) {
  if (onChoose) onChoose(name);
  // Hidden, not deleted: the next show() uses the same window again.
  window_->hide();
}

void SymbolPicker::layout() {
  const auto frames = WindowLayout::picker(window_->size(), search_->sizeHint(), appIcon_->sizeHint(), count_->sizeHint());
  search_->setGeometry(frames.search.toRect());
  appIcon_->setGeometry(frames.appIcon.toRect());
  count_->setGeometry(frames.count.toRect());
  grid_->setGeometry(frames.grid.toRect());
}
