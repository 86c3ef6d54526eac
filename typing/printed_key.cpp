#include "typing/printed_key.h"

#include "platform/input/key_positions.h"
#include "platform/input/keyboard.h"
#include "typing/key_table.h"

namespace {

// Where the layout has a key for what the name prints, that key.
std::optional<LayoutKeys::Press> printingKey(const std::optional<LayoutKeys>& layout, const QString& name) {
  const std::optional<char16_t> character = KeyTable::prints(name);
  if (!layout || !character) return std::nullopt;
  // Key symbols of printable ASCII are the characters' codes.
  return layout->press(*character);
}

// Whether pressing the name with the Shift held or not presses this key,
// with no other key of a level added.
bool pressesKey(const LayoutKeys& layout, const QString& name, unsigned xKeyCode, bool shift) {
  if (const std::optional<LayoutKeys::Press> press = printingKey(layout, name))
    return press->xKeyCode == xKeyCode && (press->level == 0 || (press->level == 1 && shift));
  const std::optional<quint16> code = KeyTable::code(name);
  return code && KeyPositions::xKeyCode(*code) == xKeyCode;
}

}  // namespace

bool PrintedKey::press(Keyboard& keyboard, const QString& name, unsigned flags) {
  const std::optional<quint16> code = KeyTable::code(name);
  if (!code) return false;
  if (KeyTable::prints(name))
    if (const std::optional<LayoutKeys::Press> press = printingKey(keyboard.layoutKeys(), name))
      return keyboard.tapKey(*press, flags);
  return keyboard.tap(*code, flags);
}

std::optional<QString> PrintedKey::name(Keyboard& keyboard, unsigned xKeyCode, bool shift) {
  const std::optional<quint16> place = KeyPositions::ansiCode(xKeyCode);
  if (place && KeyTable::isModifier(*place)) return std::nullopt;
  const std::optional<QString> placeName = place ? KeyTable::name(*place) : std::nullopt;
  const std::optional<LayoutKeys> layout = keyboard.layoutKeys();
  if (!layout) return placeName;
  for (const unsigned level : {shift ? 1u : 0u, 0u}) {
    const unsigned long symbol = layout->printed(xKeyCode, level);
    if (symbol == 0 || symbol > 0x7e) continue;
    if (const std::optional<QString> named = KeyTable::printing(char32_t(symbol)))
      if (pressesKey(*layout, *named, xKeyCode, shift)) return named;
  }
  if (placeName && pressesKey(*layout, *placeName, xKeyCode, shift)) return placeName;
  return std::nullopt;
}
