#include "typing/injector.h"

#include "platform/input/accessibility.h"
#include "platform/input/clipboard.h"
#include "platform/input/keyboard.h"
#include "platform/core/pause.h"
#include "typing/key_table.h"
#include "typing/printed_key.h"
#include "typing/text_pieces.h"

#include <QTextBoundaryFinder>

#include <optional>

namespace {

constexpr int pauseAfterKeyMs = 60;
constexpr int pauseAfterPasteMs = 300;
constexpr int pauseBeforeRestoreMs = 120;

constexpr quint16 returnCode = 36;
constexpr quint16 tabCode = 48;
constexpr quint16 escapeCode = 53;

// An upper-case letter A to Z to its key's name.
std::optional<QString> letter(const QString& character) {
  if (character.size() != 1 || character[0] < u'A' || character[0] > u'Z') return std::nullopt;
  return character.toLower();
}

std::optional<quint16> functionKey(const QString& number) {
  bool ok = false;
  const int n = number.toInt(&ok);
  if (!ok || n < 1 || n > 12) return std::nullopt;
  return KeyTable::code(QStringLiteral("f%1").arg(n));
}

QString firstCharacter(const QString& text) {
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  const qsizetype end = finder.toNextBoundary();
  return end > 0 ? text.left(end) : QString();
}

void pressKey(const QString& name, Keyboard& keyboard) {
  if (name == QLatin1String("ENTER")) {
    keyboard.tap(returnCode, 0);
  } else if (name == QLatin1String("TAB")) {
    keyboard.tap(tabCode, 0);
  } else if (name == QLatin1String("ESC") || name == QLatin1String("ESCAPE")) {
    keyboard.tap(escapeCode, 0);
  } else if (name.startsWith(u'F')) {
    if (const std::optional<quint16> code = functionKey(name.mid(1))) keyboard.tap(*code, 0);
  } else if (name.startsWith(QLatin1String("CTRL+")) && name.size() > 5) {
    // The key that prints the letter in the layout in use, so that {CTRL+Z}
    // is undo on German and French layouts too.
    if (const std::optional<QString> key = letter(firstCharacter(name.mid(5))))
      PrintedKey::press(keyboard, *key, Keyboard::command);
  }
}

// The paste shortcut goes by the key that prints v, as {CTRL+V} does, so
// that it pastes on layouts without a v too (by the key's place there);
// terminals read Ctrl+V as a control character of their own and paste with
// Shift added.
bool paste(const Injector::Devices& devices) {
  const unsigned flags = Keyboard::command | (devices.access.terminalFocused() ? Keyboard::shift : 0u);
  return PrintedKey::press(devices.keyboard, QStringLiteral("v"), flags);
}

}  // namespace

Injector::Devices Injector::systemDevices() {
  return {Accessibility::system(), Keyboard::system(), Clipboard::system(), Pause::serve};
}

bool Injector::inject(const QString& text) { return inject(text, systemDevices()); }

bool Injector::inject(const QString& text, const Devices& devices) {
  if (!devices.access.trusted()) return false;
  const std::vector<TextPiece> pieces = TextPieces::split(text);
  // The user's clipboard, with all its formats, is saved just before the
  // first paste and put back on every way out, so typing never loses it.
  std::optional<Clipboard::Contents> saved;
  for (const TextPiece& piece : pieces) {
    if (piece.kind == TextPiece::Kind::key) {
      pressKey(piece.value, devices.keyboard);
      devices.pause(pauseAfterKeyMs);
      continue;
    }
    if (piece.value.isEmpty() || devices.access.replaceSelection(piece.value)) continue;
    // Where we cannot own the clipboard, the characters themselves are typed.
    if (!devices.clipboard.ownableWithoutFocus()) {
      if (devices.keyboard.typeCharacters(piece.value)) continue;
      if (saved) devices.clipboard.restore(*saved);
      return false;
    }
    if (!saved) saved = devices.clipboard.save();
    if (!devices.clipboard.setText(piece.value)) {
      devices.clipboard.restore(*saved);
      return false;
    }
    if (!paste(devices)) {
      devices.clipboard.restore(*saved);
      return false;
    }
    devices.pause(pauseAfterPasteMs);
  }
  if (saved) {
    devices.pause(pauseBeforeRestoreMs);
    devices.clipboard.restore(*saved);
  }
  return true;
}
