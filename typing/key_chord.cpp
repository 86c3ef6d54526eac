/*
 * Carries a shortcut from a key event to stored text and back to key presses. Capturing takes the
 * token and code from the key table, the stored text keeps only modifier words and token, and
 * parsing looks the code up again. Playing presses by token, so the chord follows the layout in
 * use at that moment.
 */
#include "typing/key_chord.h"

#include "platform/input/accessibility.h"
#include "platform/input/keyboard.h"
#include "typing/key_table.h"
#include "typing/printed_key.h"

#include <QKeyEvent>
#include <QStringList>

QString KeyChord::storage() const {
  QStringList parts;
  if (command) parts << QStringLiteral("command");
  if (option) parts << QStringLiteral("option");
  if (control) parts << QStringLiteral("control");
  if (shift) parts << QStringLiteral("shift");
  parts << token;
  return parts.join(u'+');
}

QString KeyChord::display() const {
  QString shown;
  if (control) shown += u'⌃';
  if (option) shown += u'⌥';
  if (shift) shown += u'⇧';
  if (command) shown += u'⌘';
  return shown + KeyTable::label(token);
}

// The last part must be a key name of the table, so "command" alone gives no value. The modifiers
// are only looked for among the parts: order and repeats do not matter, and an unknown word is
// ignored, so "foo+shift+k" reads as Shift and k.
std::optional<KeyChord> KeyChord::parse(const QString& text) {
  const QStringList parts = text.split(u'+', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return std::nullopt;
  const std::optional<quint16> code = KeyTable::code(parts.constLast());
  if (!code) return std::nullopt;
  return KeyChord{parts.contains(QLatin1String("command")), parts.contains(QLatin1String("shift")),
                  parts.contains(QLatin1String("option")), parts.contains(QLatin1String("control")),
                  *code, parts.constLast()};
}

std::optional<KeyChord> KeyChord::capture(const QKeyEvent& event) { return capture(event, Keyboard::system()); }

std::optional<KeyChord> KeyChord::capture(const QKeyEvent& event, Keyboard& keyboard) {
  if (event.type() != QEvent::KeyPress) return std::nullopt;
  const Qt::KeyboardModifiers held = event.modifiers();
  // Named by what the layout prints on the key, as playing finds it again.
  const std::optional<QString> name =
      PrintedKey::name(keyboard, event.nativeScanCode(), held.testFlag(Qt::ShiftModifier));
  if (!name) return std::nullopt;
  // Qt's Control becomes command and its Meta becomes control, the pairing that play relies on
  // when it sets the flags. Reading the code without a check holds because PrintedKey::name
  // returns only names from the table.
  return KeyChord{held.testFlag(Qt::ControlModifier), held.testFlag(Qt::ShiftModifier),
                  held.testFlag(Qt::AltModifier), held.testFlag(Qt::MetaModifier), *KeyTable::code(*name), *name};
}

bool KeyChord::play(const QString& app, const QString& storage) {
  return play(app, storage, Accessibility::system(), Keyboard::system());
}

bool KeyChord::play(const QString&, const QString& storage, Accessibility& access, Keyboard& keyboard) {
  if (!access.trusted()) return false;
  const std::optional<KeyChord> chord = parse(storage);
  if (!chord) return false;
  unsigned flags = 0;
  if (chord->shift) flags |= Keyboard::shift;
  if (chord->control) flags |= Keyboard::control;
  if (chord->option) flags |= Keyboard::option;
  if (chord->command) flags |= Keyboard::command;
  // Whether the events could be sent does not change the answer.
  PrintedKey::press(keyboard, chord->token, flags);
  return true;
}
