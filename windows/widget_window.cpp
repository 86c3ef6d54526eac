/*
 * Builds the window on the first show() and keeps list, board and page label in step with one
 * shared book. A tick travels from the list through a queued task to toggle(), which runs the
 * setup, writes the book and refreshes the views. A drag goes from the board straight to the book,
 * and only its end is passed on from here. Until build() has run, `window_` and the control
 * pointers are null, so the entry points test `window_` first.
 */
#include "windows/widget_window.h"

#include "language/tongue.h"
#include "platform/core/main_queue.h"
#include "widgets/widget_book.h"
#include "windows/bring_forward.h"
#include "windows/widget_access.h"
#include "windows/widget_board_view.h"
#include "windows/widget_list_view.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cstdlib>

namespace {

const QSize kContent(980, 700);
const QSize kSmallest(860, 560);

QLabel* plainLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  return label;
}

QPushButton* pageButton(const QString& title, const QString& name, QWidget* parent) {
  auto* button = new QPushButton(title, parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

// The width the list gets inside its scroll area, whose vertical bar always shows.
int contentWidth(const QScrollArea* scroll) {
  return scroll->width() - 2 * scroll->frameWidth() - scroll->verticalScrollBar()->sizeHint().width();
}

// Centres the frame with its title bar, as move() takes the frame's corner, in the screen area
// left free by task bars. Without a screen the window stays where it is.
void centre(QWidget* window) {
  const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;
  QRect frame = window->frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  window->move(frame.topLeft());
}

}  // namespace

// Only the difference from kContent is added. At the smallest size, 860 × 560, that is −120 and
// −140: the list becomes 436 high, the board 444 × 436, and the forward button still ends at 812.
WidgetWindow::Frames WidgetWindow::frames(QSize size) {
  const int wider = size.width() - kContent.width();
  const int taller = size.height() - kContent.height();
  // In the order of the members of Frames, which this initialises by position.
  return {
      QRect(20, 16, 940 + wider, 48),
      QRect(20, 72, 360, 28),
      QRect(12, 112, 380, 576 + taller),
      // Below the page row, level with the list, so the page controls never
      // cover the board's top row.
      QRect(404, 112, 564 + wider, 576 + taller),
      QRect(700, 76, 70, 20),
      QRect(656, 74, 36, 28),
      QRect(776, 74, 36, 28),
  };
}

WidgetWindow::WidgetWindow(WidgetBook& book, std::function<bool(const QString&)> prepare)
    : book_(book), prepare_(std::move(prepare)) {}

// Defined here, where QWidget is a complete type: deleting `window_` needs it.
WidgetWindow::~WidgetWindow() = default;

QWidget* WidgetWindow::window() const { return window_.get(); }

// Creates the controls below `window_`, which deletes them with itself, so the raw pointers are
// good only as long as it lives. Runs once, from the first show().
void WidgetWindow::build() {
  window_ = std::make_unique<QWidget>();
  window_->setObjectName(QStringLiteral("widgetWindow"));
  QWidget* content = window_.get();

  note_ = plainLabel(content);
  note_->setObjectName(QStringLiteral("note"));
  note_->setWordWrap(true);
  note_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QFont noteFont = note_->font();
  noteFont.setPixelSize(13);
  note_->setFont(noteFont);
  // The role, not a copied colour, so a later palette reaches it.
  note_->setForegroundRole(QPalette::PlaceholderText);

  search_ = new QLineEdit(content);
  search_->setObjectName(QStringLiteral("search"));
  search_->setClearButtonEnabled(true);
  connect(search_, &QLineEdit::textChanged, this, [this] { searchChanged(); });

  scroll_ = new QScrollArea(content);
  scroll_->setObjectName(QStringLiteral("listScroll"));
  // Always on, so the width contentWidth() works out does not change with the number of rows.
  scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  list_ = new WidgetListView(book_);
  scroll_->setWidget(list_);
  scroll_->viewport()->setAutoFillBackground(false);
  // After setWidget(), which turns this on.
  list_->setAutoFillBackground(false);

  boardScroll_ = new QScrollArea(content);
  boardScroll_->setObjectName(QStringLiteral("boardScroll"));
  boardScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  boardScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  boardScroll_->setFrameShape(QFrame::StyledPanel);
  boardScroll_->setWidgetResizable(false);
  boardScroll_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  board_ = new WidgetBoardView(book_);
  boardScroll_->setWidget(board_);

  pageBack_ = pageButton(QStringLiteral("‹"), QStringLiteral("pageBack"), content);
  pageLabel_ = plainLabel(content);
  pageLabel_->setObjectName(QStringLiteral("pageLabel"));
  pageLabel_->setAlignment(Qt::AlignCenter);
  QFont pageFont = pageLabel_->font();
  pageFont.setPixelSize(13);
  pageFont.setWeight(QFont::DemiBold);
  pageLabel_->setFont(pageFont);
  pageForward_ = pageButton(QStringLiteral("›"), QStringLiteral("pageForward"), content);
  connect(pageBack_, &QPushButton::clicked, this, [this] { stepPage(-1); });
  connect(pageForward_, &QPushButton::clicked, this, [this] { stepPage(1); });

  // A tick is handled in a task of its own: the setup dialog it may open then
  // keeps phone actions waiting behind it, and the list it rebuilds never
  // deletes the box whose signal is still running.
  const QPointer<WidgetWindow> self(this);
  list_->onToggle = [self](const QString& id, bool on) {
    // Holds a QPointer and its own copy of the id: by the time the task runs, the window object or
    // the clicked row may be gone.
    Main::async([self, id, on] {
      if (self) self->toggle(id, on);
    });
  };
  board_->onChange = [self] {
    if (self && self->onChange) self->onChange();
  };

  refreshPage();
  window_->setMinimumSize(kSmallest);
  window_->resize(kContent);
  // The filter that lays out on a resize is not installed yet, so the first layout is asked for
  // here.
  layOut();
  window_->installEventFilter(this);
  centre(window_.get());

  paint();
  // Filled by show(), which follows.
  list_->resize(contentWidth(scroll_), 400);
}

void WidgetWindow::show() {
  if (!window_) build();
  list_->query = search_->text();
  list_->reload();
  // Before the board's repaint, since it may change the page the board shows.
  refreshPage();
  board_->reload();
  scrollListToTop();
  if (window_->width() < kSmallest.width() || window_->height() < kSmallest.height()) {
    window_->setMinimumSize(kSmallest);
    window_->resize(kContent);
    centre(window_.get());
  }
  bringForward(*window_);
}

void WidgetWindow::paint() {
  if (window_) window_->setWindowTitle(L(QStringLiteral("Widgets"), QStringLiteral("Widgets")));
  note_->setText(L(QStringLiteral("Ein Haken setzt das Widget auf das Raster. Ziehen verschiebt es, der Punkt in der "
                                  "Ecke ändert Breite und Höhe. Auf dem Handy lässt sich die Seite nach unten "
                                  "schieben."),
                   QStringLiteral("A tick places the widget on the grid. Drag moves it, the corner dot changes the "
                                  "size. The phone page scrolls down.")));
  search_->setPlaceholderText(L(QStringLiteral("Suchen"), QStringLiteral("Search")));
}

void WidgetWindow::layOut() {
  const Frames f = frames(window_->size());
  note_->setGeometry(f.note);
  search_->setGeometry(f.search);
  scroll_->setGeometry(f.list);
  boardScroll_->setGeometry(f.board);
  pageLabel_->setGeometry(f.pageLabel);
  pageBack_->setGeometry(f.back);
  pageForward_->setGeometry(f.forward);
  const int width = contentWidth(scroll_);
  if (std::abs(list_->width() - width) > 1) list_->resize(width, list_->height());
}

// Brings the shown page back into range and writes the label; pages count from 0 in the book and
// from 1 on screen. With 2 pages left and page 2 shown, page 1 is set and the label reads "2 / 2".
void WidgetWindow::refreshPage() {
  const qint64 count = book_.pageCount();
  if (book_.shownPage() >= count) book_.setShownPage(count - 1);
  pageLabel_->setText(QString::number(book_.shownPage() + 1) + QStringLiteral(" / ") + QString::number(count));
}

void WidgetWindow::stepPage(int step) {
  const qint64 count = book_.pageCount();
  // A step back from the first page or forward from the last stays put. std::clamp needs an upper
  // bound not below the lower one, so pageCount() must be at least 1.
  book_.setShownPage(std::clamp(book_.shownPage() + step, qint64{0}, count - 1));
  refreshPage();
  board_->reload();
}

void WidgetWindow::searchChanged() {
  list_->query = search_->text();
  list_->reload();
  scrollListToTop();
}

void WidgetWindow::toggle(const QString& id, bool on) {
  if (!window_) return;
  // The click has already ticked the box; a rebuild from the book, where nothing was set, takes
  // the tick away. Ticking off needs no setup.
  if (on && !prepare_(id)) {
    list_->reload();
    return;
  }
  book_.set(id, on);
  // A full board places nothing: the box must not stay ticked for it.
  if (on && !book_.contains(id)) list_->reload();
  refreshPage();
  board_->reload();
  if (onChange) onChange();
}

void WidgetWindow::applyLanguage() {
  if (!window_) return;
  paint();
  // The search runs again over the new language's words, so other kinds may match.
  list_->reload();
  board_->reload();
}

void WidgetWindow::scrollListToTop() {
  scroll_->verticalScrollBar()->setValue(0);
  scroll_->horizontalScrollBar()->setValue(0);
}

bool WidgetWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_.get()) {
    if (event->type() == QEvent::Close) {
      // Hiding and returning true keep the window and its controls alive, with the search text,
      // for the next show().
      window_->hide();
      event->ignore();
      return true;
    }
    if (event->type() == QEvent::Resize) layOut();
  }
  return QObject::eventFilter(watched, event);
}
