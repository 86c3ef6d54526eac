#include "platform/x11/keys.h"

#include "platform/input/key_positions.h"
#include "platform/x11/display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <utility>

unsigned XKeys::codeForSymbol(unsigned long keysym) {
  unsigned code = 0;
  XDisplay::with([&](Display* display) { code = XKeysymToKeycode(display, keysym); });
  return code;
}

std::vector<unsigned> XKeys::modifierCodes(unsigned flags) {
  std::vector<unsigned> codes;
  // By the symbol where the layout has a key for it, else by the left key's place.
  for (const KeyPositions::Modifier& m : KeyPositions::modifiers()) {
    if (!(flags & m.flag)) continue;
    const unsigned code = codeForSymbol(m.symbol);
    codes.push_back(code ? code : m.xKeyCode);
  }
  return codes;
}

bool XKeys::chord(const std::vector<unsigned>& modifiers, unsigned key) {
  if (key == 0 || key > 255) return false;
  return XDisplay::with([&](Display* display) {
    for (unsigned m : modifiers) XTestFakeKeyEvent(display, m, True, CurrentTime);
    XTestFakeKeyEvent(display, key, True, CurrentTime);
    XTestFakeKeyEvent(display, key, False, CurrentTime);
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m)
      XTestFakeKeyEvent(display, *m, False, CurrentTime);
    XSync(display, False);
  });
}

namespace {

// The group a key takes when the active one is beyond its own groups, as
// the key's out-of-range setting says.
int effectiveGroup(XkbDescPtr xkb, unsigned key, int active) {
  const int groups = XkbKeyNumGroups(xkb, key);
  if (active < groups) return active;
  const unsigned char info = XkbKeyGroupInfo(xkb, key);
  switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
      return groups - 1;
    case XkbRedirectIntoRange: {
      const int to = XkbOutOfRangeGroupNumber(info);
      return to < groups ? to : 0;
    }
    default:
      return active % groups;
  }
}

}  // namespace

std::optional<LayoutKeys> XKeys::layout() {
  std::optional<LayoutKeys> keys;
  XDisplay::with([&](Display* display) {
    XkbStateRec state;
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return;
    // Asked afresh each time: a map Xlib keeps follows the server only while
    // its events are read, and ours are not.
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb) return;
    LayoutKeys read;
    for (unsigned key = xkb->min_key_code; key <= xkb->max_key_code; ++key) {
      if (XkbKeyNumGroups(xkb, key) == 0) continue;
      const int group = effectiveGroup(xkb, key, state.group);
      const unsigned width = XkbKeyGroupWidth(xkb, key, group);
      for (unsigned level = 0; level < width && level < LayoutKeys::levels; ++level)
        read.add(key, level, XkbKeySymEntry(xkb, key, level, group));
    }
    XkbFreeKeyboard(xkb, 0, True);
    keys = std::move(read);
  });
  return keys;
}
