#include "platform/portal/devices.h"

#include "platform/input/key_positions.h"
#include "platform/input/dead_keys.h"
#include "platform/portal/input.h"
#include "platform/input/xkb_keymap.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// X key codes are the kernel's input codes + 8.
constexpr unsigned xOffset = 8;

constexpr int leftButton = 272;   // BTN_LEFT
constexpr int rightButton = 273;  // BTN_RIGHT

// Our own count of the pointer's place starts again at 0 beyond this, long
// before a distance could overflow.
constexpr int placeLimit = 100000;

PortalInput::Event pressEvent(const QString& method, int code) { return {method, {code, PortalInput::pressed}}; }
PortalInput::Event releaseEvent(const QString& method, int code) { return {method, {code, PortalInput::released}}; }

// How long the desktop gets after the modifiers of a chord are down, and
// again after its key, before the next event. The portal answers a call
// before the compositor has taken it, and with IBus running GNOME Shell
// hands each key to IBus and on to the application only once IBus has
// answered, with the modifiers the keyboard has by then: a chord sent at the
// pace of the portal's answers reached the application as the bare key
// (docs/design.md has the figures).
constexpr int chordSettleMs = 40;

// Presses the key with the modifiers and the level's keys (evdev codes)
// around it and releases them in reverse.
std::vector<PortalInput::Event> chord(unsigned flags, PortalInput::Event down, PortalInput::Event up,
                                      const std::vector<unsigned>& levelKeys = {}) {
  std::vector<int> held;
  for (const KeyPositions::Modifier& m : KeyPositions::modifiers())
    if (flags & m.flag) held.push_back(int(m.xKeyCode - xOffset));
  // Shift for the level may be the chord's own Shift already.
  for (const unsigned key : levelKeys)
    if (std::find(held.begin(), held.end(), int(key - xOffset)) == held.end()) held.push_back(int(key - xOffset));
  std::vector<PortalInput::Event> events;
  for (const int key : held) events.push_back(pressEvent(PortalInput::keycodeEvent, key));
  if (!held.empty()) events.back().settleMs = chordSettleMs;
  events.push_back(std::move(down));
  events.push_back(std::move(up));
  if (!held.empty()) events.back().settleMs = chordSettleMs;
  for (auto key = held.rbegin(); key != held.rend(); ++key)
    events.push_back(releaseEvent(PortalInput::keycodeEvent, *key));
  return events;
}

// The key symbol that types one character: line breaks and tabs as the
// keys, the rest as XKB names them (Latin-1 by its own value, the rest of
// Unicode in the symbols' Unicode range where xkbcommon is missing). Other
// control characters have no symbol.
std::optional<quint32> symbolFor(char32_t c) {
  if (c == U'\n') return XK_Return;
  if (c == U'\t') return XK_Tab;
  if (c < 0x20 || (c >= 0x7f && c < 0xa0) || c > 0x10ffff) return std::nullopt;
  if (const std::optional<quint32> named = XkbKeymap::symbolOf(c)) return named;
  if (c <= 0xff) return quint32(c);
  return quint32(0x01000000 + c);
}

// The presses that type one character on the layout: the key and level
// that print it, or a dead key's sequence where the layout reaches it only
// so; none where it cannot be typed.
std::optional<std::vector<LayoutKeys::Press>> pressesFor(char32_t character, const LayoutKeys& keys) {
  const std::optional<quint32> symbol = symbolFor(character);
  if (!symbol) return std::nullopt;
  if (std::optional<LayoutKeys::Press> press = keys.press(*symbol)) return std::vector{std::move(*press)};
  std::vector<LayoutKeys::Press> presses;
  for (const quint32 dead : DeadKeys::sequence(character)) {
    std::optional<LayoutKeys::Press> press = keys.press(dead);
    if (!press) return std::nullopt;
    presses.push_back(std::move(*press));
  }
  if (presses.empty()) return std::nullopt;
  return presses;
}

}  // namespace

bool PortalKeyboard::tap(quint16 ansiCode, unsigned flags) {
  const std::optional<unsigned> code = KeyPositions::xKeyCode(ansiCode);
  return code && tapKey({*code, 0, {}}, flags);
}

std::optional<LayoutKeys> PortalKeyboard::layoutKeys() {
  const std::shared_ptr<const XkbKeymap> layout = keymap();
  if (!layout) return std::nullopt;
  if (!keys_) keys_ = layout->keys();
  return keys_;
}

bool PortalKeyboard::tapKey(const LayoutKeys::Press& press, unsigned flags) {
  if (press.xKeyCode < xOffset || !input_.trusted()) return false;
  const int input = static_cast<int>(press.xKeyCode - xOffset);
  const QString& method = PortalInput::keycodeEvent;
  return input_.send(chord(flags, pressEvent(method, input), releaseEvent(method, input), press.held));
}

// By the key and level that print each character, found in the same walk
// of the keymap that decides whether it can be typed: the desktop's own
// search for a symbol stops at the first key that has it, on whatever level.
bool PortalKeyboard::typeCharacters(const QString& text) {
  if (!input_.trusted()) return false;
  const std::optional<LayoutKeys> keys = layoutKeys();
  // A Windows line end is one line break.
  const QList<uint> characters = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toUcs4();
  std::vector<PortalInput::Event> events;
  bool every = true;
  for (const uint character : characters) {
    const char32_t c = character == u'\r' ? U'\n' : char32_t(character);
    // Without the keymap the portal's answers are all there is to go by.
    if (!keys) {
      const std::optional<quint32> symbol = symbolFor(c);
      if (!symbol) {
        every = false;
        continue;
      }
      events.push_back(pressEvent(PortalInput::keysymEvent, int(*symbol)));
      events.push_back(releaseEvent(PortalInput::keysymEvent, int(*symbol)));
      continue;
    }
    const std::optional<std::vector<LayoutKeys::Press>> presses = pressesFor(c, *keys);
    if (!presses) every = false;
    for (const LayoutKeys::Press& press : presses.value_or(std::vector<LayoutKeys::Press>{})) {
      const int input = static_cast<int>(press.xKeyCode - xOffset);
      const std::vector<PortalInput::Event> typed = chord(
          0, pressEvent(PortalInput::keycodeEvent, input), releaseEvent(PortalInput::keycodeEvent, input), press.held);
      events.insert(events.end(), typed.begin(), typed.end());
    }
  }
  return input_.send(events) && every;
}

std::shared_ptr<const XkbKeymap> PortalKeyboard::keymap() {
  const KeyboardLayout now = layout_();
  if (compiledFor_ != now) {
    keymap_ = XkbKeymap::compile(now);
    keys_.reset();
    compiledFor_ = now;
  }
  return keymap_;
}

PortalKeyboard::PortalKeyboard(PortalInput& input, std::function<KeyboardLayout()> layout)
    : input_(input), layout_(std::move(layout)) {}

PortalKeyboard::~PortalKeyboard() = default;

void PortalMouse::warp(QPoint to) {
  if (!input_.pointer()) return;
  const QPoint by = to - at_;
  if (!input_.send({{QStringLiteral("NotifyPointerMotion"), {double(by.x()), double(by.y())}}})) return;
  at_ = std::abs(to.x()) > placeLimit || std::abs(to.y()) > placeLimit ? QPoint() : to;
}

void PortalMouse::button(Button which, bool down) {
  if (!input_.pointer()) return;
  const int code = which == Button::left ? leftButton : rightButton;
  input_.send({down ? pressEvent(PortalInput::buttonEvent, code) : releaseEvent(PortalInput::buttonEvent, code)});
}

bool PortalMediaKeys::press(int number) {
  const std::optional<unsigned long> symbol = MediaKeys::symbol(number);
  if (!symbol || !input_.trusted()) return false;
  const int code = static_cast<int>(*symbol);
  return input_.send({pressEvent(PortalInput::keysymEvent, code), releaseEvent(PortalInput::keysymEvent, code)});
}

bool PortalAccessibility::trusted() { return input_.trusted(); }

// Where the portal was not there at the last look, it is looked for again,
// and the caller says what the desktop lacks.
bool PortalAccessibility::ask() {
  const bool there = grantable();
  input_.start();
  return there;
}

bool PortalAccessibility::acquire() {
  answered_ = false;
  if (input_.trusted()) return true;
  input_.offer();
  if (!input_.starting()) return false;
  if (input_.await(waitMs_)) return true;
  answered_ = !input_.starting() && input_.ending() == PortalInput::Ending::refused;
  return false;
}

bool PortalAccessibility::offer() {
  if (std::exchange(answered_, false)) return true;
  if (!grantable()) return false;
  input_.offer();
  return input_.starting();
}

bool PortalAccessibility::grantable() { return input_.ending() != PortalInput::Ending::absent; }

void PortalAccessibility::resume() { input_.resume(); }
