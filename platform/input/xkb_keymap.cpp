/*
 * Compiles a layout's XKB names into a keymap with libxkbcommon, opened at run time, and reads
 * from it what each key prints. compile() returns null if the library, the context or the keymap
 * cannot be had, so an existing XkbKeymap has all three and keys() need not check. symbolOf()
 * needs the library alone.
 */
#include "platform/input/xkb_keymap.h"

#include "platform/core/lazy_library.h"

#include <xkbcommon/xkbcommon.h>

namespace {

#define ZANTOVEL_XKB(X)                 \
  X(xkb_context_new)                    \
  X(xkb_context_unref)                  \
  X(xkb_keymap_new_from_names)          \
  X(xkb_keymap_unref)                   \
  X(xkb_keymap_min_keycode)             \
  X(xkb_keymap_max_keycode)             \
  X(xkb_keymap_num_levels_for_key)      \
  X(xkb_keymap_key_get_syms_by_level)   \
  X(xkb_utf32_to_keysym)
ZANTOVEL_LAZY_API(Xkb, xkb, "libxkbcommon.so.0", ZANTOVEL_XKB)

}  // namespace

// Owns the context and the keymap and releases whichever was made, so compile() can return early
// at any step.
struct XkbKeymap::Handles {
  const Xkb& api;
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  ~Handles() {
    if (keymap) api.xkb_keymap_unref(keymap);
    if (context) api.xkb_context_unref(context);
  }
};

XkbKeymap::XkbKeymap(std::unique_ptr<Handles> handles) : handles_(std::move(handles)) {}

// Defined here because destroying the unique_ptr needs the complete Handles type.
XkbKeymap::~XkbKeymap() = default;

std::shared_ptr<const XkbKeymap> XkbKeymap::compile(const KeyboardLayout& layout) {
  const Xkb* api = xkb();
  if (!api) return nullptr;
  // The temporary is copied while both pointers are still null, so its destructor releases
  // nothing; they are filled in afterwards.
  auto handles = std::make_unique<Handles>(Handles{*api});
  handles->context = api->xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (!handles->context) return nullptr;
  // These arrays must live until the keymap is compiled, because the names below point into them.
  const QByteArray model = layout.model.toUtf8(), name = layout.layout.toUtf8(), variant = layout.variant.toUtf8(),
                   options = layout.options.toUtf8();
  // Empty names take XKB's defaults, as the compositor's own keymap does.
  const auto orNull = [](const QByteArray& bytes) { return bytes.isEmpty() ? nullptr : bytes.constData(); };
  const xkb_rule_names names{nullptr, orNull(model), orNull(name), orNull(variant), orNull(options)};
  handles->keymap = api->xkb_keymap_new_from_names(handles->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!handles->keymap) return nullptr;
  return std::shared_ptr<const XkbKeymap>(new XkbKeymap(std::move(handles)));
}

LayoutKeys XkbKeymap::keys() const {
  const Xkb& api = handles_->api;
  xkb_keymap* keymap = handles_->keymap;
  // The desktop's keymap holds this layout as its group in use; ours holds it alone.
  constexpr xkb_layout_index_t group = 0;
  LayoutKeys keys;
  const xkb_keycode_t last = api.xkb_keymap_max_keycode(keymap);
  // The range includes its last code; codes without a key have no levels and add nothing.
  for (xkb_keycode_t key = api.xkb_keymap_min_keycode(keymap); key <= last; ++key) {
    const xkb_level_index_t levels = api.xkb_keymap_num_levels_for_key(keymap, key, group);
    for (xkb_level_index_t level = 0; level < levels && level < LayoutKeys::levels; ++level) {
      const xkb_keysym_t* symbols = nullptr;
      // A level that prints several symbols at once names no one key.
      if (api.xkb_keymap_key_get_syms_by_level(keymap, key, group, level, &symbols) == 1)
        keys.add(key, level, symbols[0]);
    }
  }
  return keys;
}

// Independent of any layout: the symbol found may be one that no key prints, which
// LayoutKeys::press() then tells.
std::optional<quint32> XkbKeymap::symbolOf(char32_t character) {
  const Xkb* api = xkb();
  if (!api) return std::nullopt;
  const xkb_keysym_t symbol = api->xkb_utf32_to_keysym(character);
  if (symbol == XKB_KEY_NoSymbol) return std::nullopt;
  return symbol;
}
