#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

class Accessibility;
class Keyboard;
class QKeyEvent;

// A keyboard shortcut recorded for a key of a shortcut page: up to four
// modifiers and one key of the key table.
struct KeyChord {
  bool command = false;
  bool shift = false;
  bool option = false;
  bool control = false;
  quint16 keyCode = 0;
  QString token;  // the key table's name for keyCode

  bool operator==(const KeyChord&) const = default;

  // The stored text form: modifier words in the order command, option,
  // control, shift, then the key name, joined with "+" ("command+shift+k").
  QString storage() const;
  // The symbol form shown to the user ("⇧⌘K").
  QString display() const;

  // Any thread.
  static std::optional<KeyChord> parse(const QString& text);
  // From one key event of the window system, the key named by what the
  // layout in use prints on it (PrintedKey::name); a modifier key alone, a
  // key without a name or another kind of event gives no value. Main thread.
  static std::optional<KeyChord> capture(const QKeyEvent& event);
  static std::optional<KeyChord> capture(const QKeyEvent& event, Keyboard& keyboard);
  // Presses the chord into whichever application has the focus; the
  // application path plays no part. False without the permission to send
  // input or when the text names no chord. Main thread.
  static bool play(const QString& app, const QString& storage);
  static bool play(const QString& app, const QString& storage, Accessibility& access, Keyboard& keyboard);
};
