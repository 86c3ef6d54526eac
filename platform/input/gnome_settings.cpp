#include "platform/input/gnome_settings.h"

#include "platform/core/lazy_library.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <gio/gio.h>

namespace {

#define ZANTOVEL_GIO(X)                  \
  X(g_settings_schema_source_get_default) \
  X(g_settings_schema_source_lookup)      \
  X(g_settings_schema_has_key)            \
  X(g_settings_new_full)                  \
  X(g_settings_get_value)                 \
  X(g_variant_n_children)                 \
  X(g_variant_get_child_value)            \
  X(g_variant_get_string)                 \
  X(g_variant_is_of_type)                 \
  X(g_variant_unref)
ZANTOVEL_LAZY_API(Gio, gio, "libgio-2.0.so.0", ZANTOVEL_GIO)

const char inputSourcesSchema[] = "org.gnome.desktop.input-sources";

QString text(const Gio& api, GVariant* value) { return QString::fromUtf8(api.g_variant_get_string(value, nullptr)); }

// An a(ss) value as pairs; anything else as none.
std::vector<std::pair<QString, QString>> pairs(const Gio& api, GVariant* value) {
  std::vector<std::pair<QString, QString>> list;
  if (!value || !api.g_variant_is_of_type(value, reinterpret_cast<const GVariantType*>("a(ss)"))) return list;
  for (gsize i = 0; i < api.g_variant_n_children(value); ++i) {
    GVariant* pair = api.g_variant_get_child_value(value, i);
    GVariant* type = api.g_variant_get_child_value(pair, 0);
    GVariant* id = api.g_variant_get_child_value(pair, 1);
    list.emplace_back(text(api, type), text(api, id));
    api.g_variant_unref(id);
    api.g_variant_unref(type);
    api.g_variant_unref(pair);
  }
  return list;
}

QStringList strings(const Gio& api, GVariant* value) {
  QStringList list;
  if (!value || !api.g_variant_is_of_type(value, reinterpret_cast<const GVariantType*>("as"))) return list;
  for (gsize i = 0; i < api.g_variant_n_children(value); ++i) {
    GVariant* item = api.g_variant_get_child_value(value, i);
    list << text(api, item);
    api.g_variant_unref(item);
  }
  return list;
}

// The key's value, null where the schema lacks it (older GNOME has no
// mru-sources); the caller unrefs it.
GVariant* valueOf(const Gio& api, GSettingsSchema* schema, GSettings* settings, const char* key) {
  return api.g_settings_schema_has_key(schema, key) ? api.g_settings_get_value(settings, key) : nullptr;
}

// The input sources' schema and settings, made on first use and kept: each
// new GSettings subscribes to its changes on the session bus and drops that
// again when it goes, and typing asks for the layout once per piece. A kept
// one still reads what another process writes (dconf checks its database on
// each read, with no main loop needed). Null where GIO or the schema is
// missing; GLib's default schema source is itself made once per run. Only
// the main thread, which types, asks.
struct Kept {
  GSettingsSchema* schema = nullptr;
  GSettings* settings = nullptr;
};

const Kept& kept(const Gio& api) {
  static const Kept made = [&] {
    Kept found;
    GSettingsSchemaSource* installed = api.g_settings_schema_source_get_default();
    // GSettings ends the process for a schema that is not installed: look first.
    found.schema = installed ? api.g_settings_schema_source_lookup(installed, inputSourcesSchema, TRUE) : nullptr;
    if (found.schema) found.settings = api.g_settings_new_full(found.schema, nullptr, nullptr);
    return found;
  }();
  return made;
}

}  // namespace

GnomeSettings::InputSources GnomeSettings::inputSources() {
  InputSources found;
  const Gio* api = gio();
  if (!api) return found;
  const auto [schema, settings] = kept(*api);
  if (!settings) return found;
  for (const auto& [key, into] : {std::pair{"sources", &found.sources}, std::pair{"mru-sources", &found.recent}}) {
    GVariant* value = valueOf(*api, schema, settings, key);
    *into = pairs(*api, value);
    if (value) api->g_variant_unref(value);
  }
  if (GVariant* value = valueOf(*api, schema, settings, "xkb-options")) {
    found.options = strings(*api, value);
    api->g_variant_unref(value);
  }
  return found;
}
