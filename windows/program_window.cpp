/*
 * Runs the window in which programs and macros are chosen for a phone and their cards are put in
 * order. The shared ProgramMap holds the truth: a user's change goes to the map first, is
 * announced through onAssign, and then refreshChosen() rebuilds the cards and macro buttons from
 * the map. Changes made elsewhere arrive through the map's onButtons and modelChanged(), which
 * compares with shown_ to redo only what differs. The widgets are built on the first show() and
 * afterwards only hidden, so methods reachable earlier check window_ first.
 */
#include "windows/program_window.h"

#include "language/tongue.h"
#include "programs/program_catalog.h"
#include "programs/program_map.h"
#include "typing/desk_macro.h"
#include "windows/window_root.h"
#include "windows/bring_forward.h"
#include "windows/card_view.h"
#include "windows/macro_bar.h"
#include "windows/pick_cell.h"
#include "windows/preview_board.h"
#include "windows/program_list.h"
#include "windows/shortcut_window.h"
#include "windows/window_layout.h"

#include <QFileInfo>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kMacroIcon = 64;
constexpr int kCardIcon = 128;
constexpr int kNoteLines = 3;

QLabel* plainLabel(bool secondary, bool wrapping) {
  auto* label = new QLabel;
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  font.setPixelSize(13);
  label->setFont(font);
  if (secondary) label->setForegroundRole(QPalette::PlaceholderText);
  label->setWordWrap(wrapping);
  return label;
}

// Keeps only the ids that are not macros, sorted and without duplicates, so two selections compare
// equal when they hold the same programs in a different order.
QStringList programIds(const QStringList& ids) {
  QStringList programs;
  for (const QString& id : ids) {
    if (!DeskMacro::find(id)) programs << id;
  }
  programs.sort();
  programs.removeDuplicates();
  return programs;
}

}  // namespace

ProgramWindow::ProgramWindow(std::shared_ptr<ProgramMap> map, QObject* parent) : QObject(parent), map_(std::move(map)) {
  // The map is shared and can outlive this object; the guarded pointer turns a late call into
  // nothing.
  const QPointer<ProgramWindow> self(this);
  map_->onButtons = [self] {
    if (self) self->modelChanged();
  };
}

ProgramWindow::~ProgramWindow() {
  // The window is created without a parent, so it has to be deleted here.
  delete window_;
}

QString ProgramWindow::noteText() const {
  const QString phone = map_->phoneTitle();
  if (!phone.isEmpty()) return F(QStringLiteral("Buttons für %@. Ein anderer Rechner behält seine eigene Auswahl."), phone);
  return L(QStringLiteral("Verbinde das Handy. Die Haken gelten für dieses Smartphone."),
           QStringLiteral("Connect the phone. The ticks belong to that phone."));
}

void ProgramWindow::build() {
  const QPointer<ProgramWindow> self(this);
  window_ = new WindowRoot;
  window_->onClose = [self] {
    if (self) self->finish();
  };

  note_ = plainLabel(true, true);
  emptyLeft_ = plainLabel(true, true);
  emptyRight_ = plainLabel(true, true);
  for (QLabel* empty : {emptyLeft_, emptyRight_}) empty->setAlignment(Qt::AlignCenter);
  leftTitle_ = plainLabel(false, false);
  rightTitle_ = plainLabel(false, false);
  countLabel_ = plainLabel(true, false);

  list_ = new ProgramList(window_);
  // The list is a child of window_, which the destructor deletes, so the plain this does not
  // outlast its object.
  list_->isEnabled = [this](const QString& path) { return map_->isEnabled(path); };
  list_->onToggle = [self](const QString& path, bool on) {
    if (self) self->toggle(path, on);
  };
  leftTable_ = new QListView;
  leftTable_->setModel(list_);
  leftTable_->setItemDelegate(new PickCell(leftTable_));
  leftTable_->setSelectionMode(QAbstractItemView::NoSelection);
  leftTable_->setFocusPolicy(Qt::NoFocus);
  leftTable_->setFrameShape(QFrame::NoFrame);
  // PickCell gives every row the same height, so the view need not measure each one.
  leftTable_->setUniformItemSizes(true);
  leftTable_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  leftTable_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  leftTable_->viewport()->setAutoFillBackground(false);
  leftTable_->setMouseTracking(true);
  leftTable_->viewport()->setAttribute(Qt::WA_Hover);

  board_ = new PreviewBoard;
  board_->setColumns(4);
  board_->setRows(2);
  board_->onRemove = [self](const QString& id) {
    // Closing a card does not pass through the table's model, so the left row has to be told to
    // read its tick again.
    if (self) self->apply(id, false, true);
  };
  board_->onReorder = [self](const QString& id, const QString& before) {
    if (self) self->reorder(id, before);
  };

  macroBar_ = new MacroBar(window_);
  macroBar_->onToggle = [self](const QString& id, bool on) {
    if (self) self->toggle(id, on);
  };

  leftCard_ = new CardView(CardView::header(QStringLiteral("view-app-grid"), leftTitle_, nullptr), leftTable_,
                           emptyLeft_, window_);
  rightCard_ = new CardView(CardView::header(QStringLiteral("view-grid"), rightTitle_, countLabel_), board_,
                            emptyRight_, window_);
  note_->setParent(window_);
  shortcutButton_ = new QPushButton(window_);
  okButton_ = new QPushButton(window_);
  connect(okButton_, &QPushButton::clicked, this, &ProgramWindow::finish);
  connect(shortcutButton_, &QPushButton::clicked, this, &ProgramWindow::showShortcuts);
  // Qt has separate codes for the main Return key and the Enter key of the number pad.
  for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
    connect(new QShortcut(QKeySequence(key), window_), &QShortcut::activated, this, &ProgramWindow::finish);
  }

  window_->open(QSize(980, 700), QSize(860, 560));
  // Set only after open(), so no layout request arrives from there; paintChrome() below does the
  // first layout once the texts are in place.
  window_->onLayout = [self] {
    if (self) self->layout();
  };
  paintChrome();
}

void ProgramWindow::show() {
  if (!window_) build();
  list_->setApps(ProgramCatalog::installed());
  reloadLists(false);
  // Each opening starts at the top of the list it has just read afresh.
  leftTable_->scrollToTop();
  bringForward(*window_);
}

void ProgramWindow::applyLanguage() {
  // Before the first show() there is nothing to translate; build() sets the texts in the language
  // current at that time.
  if (!window_) return;
  paintChrome();
  reloadLists(true);
}

void ProgramWindow::finish() {
  if (window_) window_->hide();
}

void ProgramWindow::showShortcuts() {
  // Created on first use and then kept; it works on the same map and passes its changes on through
  // this window's onAssign.
  if (!shortcutWindow_) {
    const QPointer<ProgramWindow> self(this);
    shortcutWindow_ = std::make_unique<ShortcutWindow>(map_, [self] {
      if (self && self->onAssign) self->onAssign();
    });
  }
  shortcutWindow_->show();
}

int ProgramWindow::scrollPlace() const { return leftTable_->verticalScrollBar()->value(); }

void ProgramWindow::restorePlace(int place) { leftTable_->verticalScrollBar()->setValue(place); }

void ProgramWindow::reloadLists(bool keepPlace) {
  // Read before the reload, as the model reset can move the view.
  const int place = scrollPlace();
  shown_ = map_->selection();
  emptyLeft_->setVisible(list_->apps().empty());
  list_->reload();
  refreshChosen(std::nullopt);
  if (!keepPlace) return;
  restorePlace(place);
  // The view may scroll once more when it lays the new rows out.
  const QPointer<ProgramWindow> self(this);
  QTimer::singleShot(0, this, [self, place] {
    if (self) self->restorePlace(place);
  });
}

// Rebuilds the cards, their count and the macro buttons from the map. With an id given, the board
// also turns to the page of that card.
void ProgramWindow::refreshChosen(const std::optional<QString>& reveal) {
  std::vector<PreviewBoard::Item> cards;
  for (const QString& id : map_->selection()) {
    if (const auto macro = DeskMacro::find(id)) {
      cards.push_back({id, macro->title(), macro->icon(kMacroIcon).value_or(QImage())});
      continue;
    }
    // A program whose file is gone gets no card but stays in the map's selection. The count shows
    // cards, so five chosen ids with one missing file give 4.
    if (!QFileInfo::exists(id)) continue;
    const int row = list_->row(id);
    const QString name = row >= 0 ? list_->apps()[std::size_t(row)].name : ProgramCatalog::name(id);
    if (name.isEmpty()) continue;
    // For a program outside the list, row is −1 and the index invalid, which yields a null
    // picture; the next line then fetches one directly.
    cards.push_back({id, name, list_->index(row).data(Qt::DecorationRole).value<QImage>()});
    if (row < 0) cards.back().icon = ProgramCatalog::icon(id, kCardIcon);
  }
  // Recorded before setGrid(): should the map call onButtons from there, modelChanged() finds
  // nothing new and returns instead of coming back here.
  shown_ = map_->selection();
  countLabel_->setText(QString::number(cards.size()));
  emptyRight_->setVisible(cards.empty());
  // The phone grid of these windows is four across and two down; phones
  // learn it with the next delivery, so this is no edit to announce.
  if (map_->grid() != std::pair{4, 2}) map_->setGrid(4, 2);
  board_->setColumns(4);
  board_->setRows(2);
  board_->setItems(std::move(cards));
  // Has to follow setItems(), because the board looks the id up among its current items.
  if (reveal) board_->reveal(*reveal);
  // setChecked emits no clicked: the bar reports nothing for these.
  for (const auto& [macro, button] : macroBar_->buttons()) button->setChecked(map_->isEnabled(macro.id()));
}

// Takes switches from the table and the macro bar. The table's row needs no refresh, since
// ProgramList::setData() announces the change itself. Switching on reveals the new card; switching
// off leaves the page alone.
void ProgramWindow::toggle(const QString& id, bool on) {
  if (id.isEmpty()) return;
  map_->setEnabled(id, on);
  if (onAssign) onAssign();
  refreshChosen(on ? std::optional<QString>(id) : std::nullopt);
}

void ProgramWindow::apply(const QString& id, bool on, bool refreshLeft) {
  if (id.isEmpty()) return;
  map_->setEnabled(id, on);
  if (onAssign) onAssign();
  const int row = list_->row(id);
  if (refreshLeft && row >= 0) {
    // Only the one row is read again, and the scroll value is put back in case the view moves.
    const int place = scrollPlace();
    list_->refresh(row);
    restorePlace(place);
  }
  refreshChosen(std::nullopt);
}

void ProgramWindow::reorder(const QString& id, const QString& before) {
  map_->move(id, before);
  if (onAssign) onAssign();
  // The board has not moved the card itself; the new order reaches it only through this rebuild.
  refreshChosen(std::nullopt);
}

// Does the least work that fits the change. Going from A, B to B, A rebuilds only the cards, while
// adding a program C reloads the left list too, because its ticks differ.
void ProgramWindow::modelChanged() {
  if (!window_) return;
  const QString note = noteText();
  if (note != note_->text()) {
    note_->setText(note);
    // A new text can wrap to another number of lines and so move everything below the note.
    layout();
  }
  const QStringList selection = map_->selection();
  // The grid is compared as well, so a map with another grid still reaches refreshChosen(), which
  // sets it to four by two.
  if (selection == shown_ && map_->grid() == std::pair{board_->columns(), board_->rows()}) return;
  const bool samePrograms = programIds(selection) == programIds(shown_);
  shown_ = selection;
  if (samePrograms) refreshChosen(std::nullopt);
  else reloadLists(true);
}

void ProgramWindow::paintChrome() {
  const QString language = Tongue::resolved();
  const bool rtl = language == QLatin1String("ar") || language == QLatin1String("ur");
  // Set before the layout() at the end, which mirrors the frames by this direction.
  window_->setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
  window_->setWindowTitle(L(QStringLiteral("Programme zuordnen"), QStringLiteral("Assign programs")));
  note_->setText(noteText());
  leftTitle_->setText(L(QStringLiteral("Alle Programme"), QStringLiteral("All programs")));
  leftTable_->setAccessibleName(leftTitle_->text());
  rightTitle_->setText(L(QStringLiteral("Vorschau"), QStringLiteral("Preview")));
  macroBar_->applyLanguage();
  emptyLeft_->setText(L(QStringLiteral("Auf diesem Mac wurden keine Programme gefunden."),
                        QStringLiteral("No programs were found on this Mac.")));
  emptyRight_->setText(L(QStringLiteral("Noch nichts ausgewählt."), QStringLiteral("Nothing selected yet.")));
  okButton_->setText(L(QStringLiteral("OK"), QStringLiteral("OK")));
  shortcutButton_->setText(L(QStringLiteral("Shortkey-Seiten"), QStringLiteral("Shortkey pages")));
  layout();
}

void ProgramWindow::layout() {
  // Setting geometries can lead back here through onLayout; the flag stops such a nested call.
  if (layingOut_ || !window_) return;
  layingOut_ = true;
  const QSizeF content = window_->size();
  const int noteWidth = std::max(200, int(content.width()) - 44);
  // The note gets the height its text needs at this width, but no more than three lines.
  // heightForWidth() can return −1, which is raised to 0 below.
  const int noteHeight = std::min(note_->heightForWidth(noteWidth), note_->fontMetrics().lineSpacing() * kNoteLines);
  const auto frames = WindowLayout::assignment(content, std::max(0, noteHeight), okButton_->sizeHint(),
                                               shortcutButton_->sizeHint());
  const auto put = [this](QWidget* part, const QRectF& frame) {
    // Frames are computed left to right and mirrored here: in a window 980 px wide, a part 100 px
    // wide at x 20 moves to x 860 for a right-to-left language.
    part->setGeometry(QStyle::visualRect(window_->layoutDirection(), window_->rect(), frame.toRect()));
  };
  put(note_, frames.note);
  put(macroBar_, frames.macroBar);
  put(leftCard_, frames.leftCard);
  put(rightCard_, frames.rightCard);
  put(okButton_, frames.ok);
  put(shortcutButton_, frames.shortcuts);
  layingOut_ = false;
}
