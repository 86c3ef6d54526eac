/*
 * Edits pages of shortcuts through the shared ProgramMap and shows them in two lists, one of pages
 * and one of keys. An edit writes to the model, calls the change callback and then runs reload(),
 * which copies the pages into decks_ and refills both lists from that copy. The selected page is
 * remembered by id and so survives a reload, while list rows are turned into ids through decks_,
 * whose order they mirror. A recorded chord and a chosen symbol wait in pending_ and chosenSymbol_
 * until placeKey() uses them up. The widgets exist only after the first show(), and the actions
 * rely on them.
 */
#include "windows/shortcut_window.h"

#include "language/tongue.h"
#include "programs/symbol_catalog.h"
#include "windows/window_root.h"
#include "windows/bring_forward.h"
#include "windows/chord_well.h"
#include "windows/elided_label.h"
#include "windows/symbol_picker.h"
#include "windows/symbol_view.h"
#include "windows/window_layout.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace {

constexpr int kRowHeight = 28;
constexpr int kNoteSymbol = 18;

QString hint() {
  return L(QStringLiteral("Programmbild für den nächsten Shortkey. Eine Auswahl in der Liste behält das Symbol."),
           QString());
}

// Joins title, chord and, when set, symbol name with three spaces between them. A stored chord
// that does not parse is shown as it was stored, so the row never hides it.
QString keyText(const ProgramMap::Shortcut& key) {
  const std::optional<KeyChord> chord = KeyChord::parse(key.chord);
  QString text = key.title + QStringLiteral("   ") + (chord ? chord->display() : key.chord);
  if (!key.symbol.isEmpty()) text += QStringLiteral("   ") + key.symbol;
  return text;
}

QListWidget* table(const QString& label, QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setAccessibleName(label);
  // The view may then measure one row and use its height for the rest, which holds because
  // addRow() gives each row the same height.
  list->setUniformItemSizes(true);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setTextElideMode(Qt::ElideRight);
  return list;
}

void addRow(QListWidget* list, const QString& text) {
  // Passing the list to the constructor appends the item and makes the list its owner.
  auto* item = new QListWidgetItem(text, list);
  item->setSizeHint(QSize(0, kRowHeight));
  // Qt guesses whether a tool tip is rich text; escaping keeps a title that contains tags from
  // being rendered as markup.
  item->setToolTip(text.toHtmlEscaped());
}

}  // namespace

// The actions call onChange without testing it, so it must not be empty.
ShortcutWindow::ShortcutWindow(std::shared_ptr<ProgramMap> map, std::function<void()> onChange, QObject* parent)
    : QObject(parent), map_(std::move(map)), onChange_(std::move(onChange)) {}

// The window has no parent, so it is deleted here, and its child widgets go with it. If it was
// never built, the pointer is null and nothing happens.
ShortcutWindow::~ShortcutWindow() { delete window_; }

// Finds a button by its German text, which is its object name whatever language the label shows.
// Null before build() and for an unknown name.
QPushButton* ShortcutWindow::button(const QString& german) const {
  for (QPushButton* b : buttons_) {
    if (b->objectName() == german) return b;
  }
  return nullptr;
}

void ShortcutWindow::build() {
  window_ = new WindowRoot;
  window_->dropMinimize();
  window_->setLayoutDirection(Qt::LeftToRight);
  appPopup_ = new QComboBox(window_);
  nameField_ = new QLineEdit(window_);
  nameField_->setPlaceholderText(L(QStringLiteral("Name der Seite"), QString()));
  deckTable_ = table(L(QStringLiteral("Seiten"), QString()), window_);
  keyTable_ = table(L(QStringLiteral("Shortkeys"), QString()), window_);
  chordWell_ = new ChordWell(window_);
  titleField_ = new QLineEdit(window_);
  titleField_->setPlaceholderText(L(QStringLiteral("Name des Buttons"), QString()));
  symbolPreview_ = new SymbolView(QPalette::WindowText, window_);
  symbolNote_ = new ElidedLabel(L(QStringLiteral("Programmbild"), QString()), window_);
  symbolNote_->setTextFormat(Qt::PlainText);
  symbolNote_->setForegroundRole(QPalette::PlaceholderText);
  // The German text is both the key for the label and the object name. layout() looks the buttons
  // up by the same strings and uses the result unchecked, so a change here must be made there too.
  const std::pair<QString, void (ShortcutWindow::*)()> actions[] = {
      {QStringLiteral("Seite anlegen"), &ShortcutWindow::addDeck},
      {QStringLiteral("Auf die Seite"), &ShortcutWindow::placeKey},
      {QStringLiteral("Shortkey löschen"), &ShortcutWindow::removeKey},
      {QStringLiteral("Seite löschen"), &ShortcutWindow::removeDeck},
      {QStringLiteral("Symbol"), &ShortcutWindow::chooseSymbol},
  };
  for (const auto& [german, action] : actions) {
    auto* b = new QPushButton(L(german, QString()), window_);
    b->setObjectName(german);
    // Clicks leave the focus in the chord well, whose prompts say so.
    b->setFocusPolicy(Qt::TabFocus);
    connect(b, &QPushButton::clicked, this, action);
    buttons_.push_back(b);
  }
  // Qt drops signal connections when the receiver dies, but not plain std::function callbacks; the
  // guarded pointer turns null then, and the call does nothing.
  const QPointer<ShortcutWindow> self(this);
  chordWell_->onChord = [self](const KeyChord& chord) {
    if (self) self->chordRecorded(chord);
  };
  connect(deckTable_, &QListWidget::itemSelectionChanged, this, &ShortcutWindow::deckSelected);
  window_->setWindowTitle(L(QStringLiteral("Shortkey-Seiten"), QStringLiteral("Shortkey pages")));
  window_->open(QSize(860, 560), QSize(760, 520));
  window_->onLayout = [self] {
    if (self) self->layout();
  };
  // onLayout was set only after open(), so the first placement is made by hand, once all the parts
  // exist.
  layout();
}

void ShortcutWindow::show() {
  if (!window_) build();
  // Read afresh on each show. The popup is filled in the order of apps_, because addDeck() uses
  // the popup's index to look into apps_.
  apps_ = ProgramCatalog::installed();
  appPopup_->clear();
  for (const InstalledProgram& app : apps_) appPopup_->addItem(app.name);
  reload();
  showChosenSymbol();
  bringForward(*window_);
  chordWell_->setFocus(Qt::OtherFocusReason);
}

// The pointer leads into decks_ and is good only until reload() replaces that vector. Null when no
// page has the remembered id.
const ProgramMap::Deck* ShortcutWindow::deck() const {
  for (const ProgramMap::Deck& d : decks_) {
    if (d.id == selectedDeck_) return &d;
  }
  return nullptr;
}

// The selected key's row, or -1 without a page, a selection or a matching key. A result of 0 or
// more therefore also proves that deck() is not null, which removeKey() and applySymbol() rely on.
int ShortcutWindow::keyRow() const {
  const ProgramMap::Deck* d = deck();
  const QList<QListWidgetItem*> selected = keyTable_->selectedItems();
  if (!d || selected.isEmpty()) return -1;
  const int row = keyTable_->row(selected.first());
  return row >= 0 && row < int(d->keys.size()) ? row : -1;
}

void ShortcutWindow::reload() {
  decks_ = map_->shortcutDecks();
  // If the remembered page is gone, the first one takes its place; with no pages at all the id
  // becomes empty, which the actions read as "no page".
  if (!deck()) selectedDeck_ = decks_.empty() ? QString() : decks_.front().id;
  {
    // Keeps deckSelected() from running while the rows are being rebuilt.
    const QSignalBlocker quiet(deckTable_);
    deckTable_->clear();
    for (const ProgramMap::Deck& d : decks_) addRow(deckTable_, d.name);
  }
  // Needed for the case without pages, where the loop below selects nothing and the old keys would
  // stay listed.
  reloadKeys();
  for (std::size_t i = 0; i < decks_.size(); ++i) {
    // Signals are on again here, so selecting the row runs deckSelected(), which sets the same id
    // and fills the key list once more.
    if (decks_[i].id == selectedDeck_) deckTable_->setCurrentRow(int(i), QItemSelectionModel::ClearAndSelect);
  }
}

void ShortcutWindow::reloadKeys() {
  keyTable_->clear();
  if (const ProgramMap::Deck* d = deck()) {
    for (const ProgramMap::Shortcut& key : d->keys) addRow(keyTable_, keyText(key));
  }
}

void ShortcutWindow::deckSelected() {
  const QList<QListWidgetItem*> selected = deckTable_->selectedItems();
  // Losing the selection leaves the current page and its keys as they are.
  if (selected.isEmpty()) return;
  const int row = deckTable_->row(selected.first());
  if (row < 0 || row >= int(decks_.size())) return;
  selectedDeck_ = decks_[std::size_t(row)].id;
  reloadKeys();
}

void ShortcutWindow::chordRecorded(const KeyChord& chord) {
  pending_ = chord;
  // Only a blank title is filled in, so a name the user typed first is kept.
  if (titleField_->text().trimmed().isEmpty()) titleField_->setText(chord.display());
}

void ShortcutWindow::addDeck() {
  const int index = appPopup_->currentIndex();
  if (index < 0 || index >= int(apps_.size())) return;
  const InstalledProgram& app = apps_[std::size_t(index)];
  const QString typed = nameField_->text().trimmed();
  // Taking the new id before reload() makes the new page the selected one. A blank name falls back
  // to the program's name.
  selectedDeck_ = map_->addDeck(typed.isEmpty() ? app.name : typed, app.path);
  nameField_->clear();
  onChange_();
  reload();
  chordWell_->setFocus(Qt::OtherFocusReason);
}

void ShortcutWindow::placeKey() {
  if (selectedDeck_.isEmpty()) {
    chordWell_->showIdle();
    chordWell_->setFocus(Qt::OtherFocusReason);
    return;
  }
  // Without a recorded chord nothing is written; the focus moves to the well so that one can be
  // recorded.
  if (!pending_) {
    chordWell_->setFocus(Qt::OtherFocusReason);
    return;
  }
  const QString typed = titleField_->text().trimmed();
  map_->addShortcut(selectedDeck_, typed.isEmpty() ? pending_->display() : typed, pending_->storage(), chosenSymbol_);
  // Cleared only after addShortcut() has read them. The next key then starts with no chord, no
  // title and the program's picture.
  pending_.reset();
  chosenSymbol_.clear();
  showChosenSymbol();
  titleField_->clear();
  chordWell_->showIdle();
  onChange_();
  reload();
  chordWell_->setFocus(Qt::OtherFocusReason);
}

void ShortcutWindow::removeKey() {
  const int row = keyRow();
  if (row < 0) return;
  map_->removeShortcut(selectedDeck_, deck()->keys[std::size_t(row)].id);
  onChange_();
  reload();
}

void ShortcutWindow::removeDeck() {
  if (selectedDeck_.isEmpty()) return;
  map_->removeDeck(selectedDeck_);
  // Cleared before the callback, so code called from there does not see the id of a removed page;
  // reload() then selects the first page left.
  selectedDeck_.clear();
  onChange_();
  reload();
}

void ShortcutWindow::chooseSymbol() {
  if (!picker_) {
    picker_ = std::make_unique<SymbolPicker>();
    const QPointer<ShortcutWindow> self(this);
    picker_->onChoose = [self](const QString& name) {
      if (self) self->applySymbol(name);
    };
  }
  picker_->show();
}

// With a key selected the symbol goes straight to that key and chosenSymbol_ stays untouched;
// otherwise it waits for the next key placed.
void ShortcutWindow::applySymbol(const QString& name) {
  const int row = keyRow();
  if (row >= 0) {
    map_->setSymbol(selectedDeck_, deck()->keys[std::size_t(row)].id, name);
    onChange_();
    reload();
    // reload() refilled the key list and dropped its selection; restoring the row lets the user
    // try another symbol on the same key.
    keyTable_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
    return;
  }
  chosenSymbol_ = name;
  showChosenSymbol();
}

void ShortcutWindow::showChosenSymbol() {
  if (chosenSymbol_.isEmpty()) {
    symbolNote_->setText(hint());
    symbolPreview_->setImage({});
    return;
  }
  symbolNote_->setText(chosenSymbol_);
  // Asks for 36, twice the nominal 18, and the view scales the image to its own size.
  symbolPreview_->setImage(SymbolCatalog::image(chosenSymbol_, kNoteSymbol * 2));
}

// Hands the parts' size hints to WindowLayout and applies the frames it returns, rounded to whole
// pixels. Must not run before all the buttons exist.
void ShortcutWindow::layout() {
  WindowLayout::ShortcutHints hints;
  hints.popup = appPopup_->sizeHint();
  hints.nameField = nameField_->sizeHint();
  hints.titleField = titleField_->sizeHint();
  hints.addDeck = button(QStringLiteral("Seite anlegen"))->sizeHint();
  hints.placeKey = button(QStringLiteral("Auf die Seite"))->sizeHint();
  hints.removeKey = button(QStringLiteral("Shortkey löschen"))->sizeHint();
  hints.removeDeck = button(QStringLiteral("Seite löschen"))->sizeHint();
  hints.symbol = button(QStringLiteral("Symbol"))->sizeHint();
  const auto f = WindowLayout::shortcuts(window_->size(), hints);
  const std::pair<QWidget*, QRectF> places[] = {
      {appPopup_, f.popup}, {nameField_, f.nameField}, {button(QStringLiteral("Seite anlegen")), f.addDeck},
      {deckTable_, f.decks}, {keyTable_, f.keys}, {chordWell_, f.well}, {titleField_, f.titleField},
      {symbolPreview_, f.preview}, {symbolNote_, f.note}, {button(QStringLiteral("Auf die Seite")), f.placeKey},
      {button(QStringLiteral("Symbol")), f.symbol}, {button(QStringLiteral("Shortkey löschen")), f.removeKey},
      {button(QStringLiteral("Seite löschen")), f.removeDeck},
  };
  for (const auto& [part, frame] : places) part->setGeometry(frame.toRect());
}
