#pragma once

#include <map>
#include <optional>
#include <utility>
#include <vector>

// What the keys of the keyboard layout in use print in its active group, on
// the levels a synthetic press reaches: plain, with Shift and with AltGr, as
// the desktops' own keymaps bind those levels. Keys are X key codes (the
// kernel's input codes + 8) and what they print is a key symbol.
class LayoutKeys final {
public:
  static constexpr unsigned levels = 3;

  // The key to press for a symbol, on its level, and the keys to hold for
  // that level (the layout's Shift, its AltGr).
  struct Press {
    unsigned xKeyCode = 0;
    unsigned level = 0;
    std::vector<unsigned> held;
    bool operator==(const Press&) const = default;
  };

  // What the key prints on the level; levels beyond the reachable ones are
  // left out, and so is no symbol (0).
  void add(unsigned xKeyCode, unsigned level, unsigned long symbol);

  // The key that prints the symbol on the lowest level the layout has it on
  // (the lowest key code among equals), counting a level only where the
  // layout has the key that reaches it; none where no key prints it.
  std::optional<Press> press(unsigned long symbol) const;
  // What the key prints on the level; 0 for nothing.
  unsigned long printed(unsigned xKeyCode, unsigned level) const;

private:
  std::optional<unsigned> plainKeyFor(unsigned long symbol) const;
  std::optional<std::vector<unsigned>> heldFor(unsigned level) const;

  std::map<std::pair<unsigned, unsigned>, unsigned long> printed_;  // (key, level) → symbol
};
