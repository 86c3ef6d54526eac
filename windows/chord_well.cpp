/*
 * Turns key presses into a recorded chord and shows either that chord or a prompt. A key first
 * arrives as a shortcut override in event(), which claims it if KeyChord::capture() accepts it; Qt
 * then delivers it as a key press, and take() stores the text and calls onChord. text_ holds
 * whatever is drawn, and prompting_ tells a prompt from a chord, which also decides the text
 * colour.
 */
#include "windows/chord_well.h"

#include "language/tongue.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

QString idlePrompt() { return L(QStringLiteral("Hier klicken und die Tasten drücken."), QString()); }
QString focusedPrompt() { return L(QStringLiteral("Jetzt die Tasten drücken."), QString()); }

// These keys are pressed on the way to a chord, such as Control before K, so keyPressEvent() does
// not beep for them.
bool modifierAlone(int key) {
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
      return true;
    default:
      return false;
  }
}

}  // namespace

ChordWell::ChordWell(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Keeps an input method from composing text out of the keys before they arrive as key events.
  setAttribute(Qt::WA_InputMethodEnabled, false);
  showIdle();
}

void ChordWell::showIdle() {
  text_ = idlePrompt();
  prompting_ = true;
  update();
}

QSize ChordWell::sizeHint() const { return QSize(240, 44); }

bool ChordWell::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // A chord is ours before any shortcut, application-wide ones included.
    const auto* key = static_cast<QKeyEvent*>(event);
    // The key is rebuilt as a press, so capture() judges here what take() will be given later.
    // Accepting the override only stops the shortcut; the recording waits for the key press that
    // follows.
    const QKeyEvent press(QEvent::KeyPress, key->key(), key->modifiers(), key->nativeScanCode(),
                          key->nativeVirtualKey(), key->nativeModifiers(), key->text(), key->isAutoRepeat(),
                          quint16(key->count()));
    if (KeyChord::capture(press)) {
      event->accept();
      return true;
    }
  }
  return QWidget::event(event);
}

// Tab and Shift+Tab are chords to record, not focus moves.
bool ChordWell::focusNextPrevChild(bool) { return false; }

bool ChordWell::take(const QKeyEvent& event) {
  const std::optional<KeyChord> chord = KeyChord::capture(event);
  if (!chord) return false;
  text_ = chord->display();
  prompting_ = false;
  update();
  // Called last, so the callback can read the new text() or go back with showIdle() and have the
  // final say.
  if (onChord) onChord(*chord);
  return true;
}

void ChordWell::keyPressEvent(QKeyEvent* event) {
  // Accepted even when no chord comes of it, so that the key does not travel on to the parent
  // widget.
  event->accept();
  if (take(*event) || modifierAlone(event->key())) return;
  QApplication::beep();
}

void ChordWell::mousePressEvent(QMouseEvent*) { setFocus(Qt::MouseFocusReason); }

void ChordWell::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  // Only the idle prompt is replaced; a recorded chord stays visible on focus. The prompt is
  // looked up anew for this comparison, so after a language change showIdle() must run before it
  // can match.
  if (text_ == idlePrompt()) {
    text_ = focusedPrompt();
    prompting_ = true;
  }
  // Needed even with the text unchanged, since the border colour depends on the focus.
  update();
}

void ChordWell::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

void ChordWell::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath outline;
  outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  painter.setPen(QPen(palette().color(hasFocus() ? QPalette::Highlight : QPalette::Mid), 1));
  painter.drawPath(outline);
  QFont font = this->font();
  font.setPixelSize(15);
  font.setWeight(QFont::Medium);
  painter.setFont(font);
  painter.setPen(palette().color(prompting_ ? QPalette::PlaceholderText : QPalette::WindowText));
  const QRect inside = rect().adjusted(8, 0, -8, 0);
  // Measured with the font set on the painter; the widget's own font has another size and would
  // shorten at the wrong place.
  painter.drawText(inside, int(Qt::AlignCenter | Qt::TextSingleLine),
                   QFontMetrics(font).elidedText(text_, Qt::ElideRight, inside.width()));
}
