#include "platform/secret/credentials.h"

#include "platform/core/lazy_library.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

#include <memory>
#include <optional>

namespace {

// libsecret, and GLib's object and I/O layers behind it, are loaded with the
// first credential asked for: the idle program needs none. GLib's own
// functions come through the same handle, which reaches its dependencies.
#define ZANTOVEL_SECRET_FUNCTIONS(X) \
  X(secret_service_get_sync) \
  X(secret_service_search_sync) \
  X(secret_service_unlock_sync) \
  X(secret_item_get_locked) \
  X(secret_item_get_secret) \
  X(secret_value_get_text) \
  X(secret_value_unref) \
  X(secret_password_clearv_sync) \
  X(secret_password_storev_sync) \
  X(g_object_unref) \
  X(g_hash_table_new) \
  X(g_hash_table_insert) \
  X(g_hash_table_unref) \
  X(g_str_hash) \
  X(g_str_equal) \
  X(g_list_free_full) \
  X(g_list_prepend) \
  X(g_list_free) \
  X(g_clear_error)

ZANTOVEL_LAZY_API(Secret, secret, "libsecret-1.so.0", ZANTOVEL_SECRET_FUNCTIONS)

const SecretSchema* schema() {
  // Matched by the attributes alone, so items other tools made for the same
  // service and account are found too.
  static const SecretSchema s = {
      "org.zantovel.Credential",
      SECRET_SCHEMA_DONT_MATCH_NAME,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &s;
}

struct Attributes {
  const Secret& api;
  QByteArray service;
  QByteArray account;
  GHashTable* table;
  Attributes(const Secret& secret, const QString& s, const QString& a)
      : api(secret), service(s.toUtf8()), account(a.toUtf8()) {
    table = api.g_hash_table_new(api.g_str_hash, api.g_str_equal);
    api.g_hash_table_insert(table, const_cast<char*>("service"), service.data());
    api.g_hash_table_insert(table, const_cast<char*>("account"), account.data());
  }
  ~Attributes() { api.g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
};

void unrefItems(GList* items) {
  const Secret* api = secret();
  api->g_list_free_full(items, api->g_object_unref);
}

}  // namespace

Credentials::Credentials(QString service) : service_(std::move(service)) {}

Credentials::~Credentials() = default;

namespace {

using Service = std::unique_ptr<SecretService, decltype(&g_object_unref)>;
using Items = std::unique_ptr<GList, decltype(&unrefItems)>;

Service connect(const Secret& api) {
  GError* error = nullptr;
  Service secrets(api.secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error), api.g_object_unref);
  api.g_clear_error(&error);
  return secrets;
}

// The account's items. A search without SECRET_SEARCH_UNLOCK never brings up
// a prompt: locked items come back without their secrets.
Items search(const Secret& api, SecretService* secrets, const QString& service, const QString& account,
             SecretSearchFlags flags) {
  GError* error = nullptr;
  const Attributes attributes(api, service, account);
  Items items(api.secret_service_search_sync(secrets, schema(), attributes.table, flags, nullptr, &error),
              unrefItems);
  api.g_clear_error(&error);
  return items;
}

}  // namespace

std::optional<QString> Credentials::find(const QString& account) const {
  const Secret* api = secret();
  if (!api) return std::nullopt;
  const Service secrets = connect(*api);
  if (!secrets) return std::nullopt;
  const Items items = search(*api, secrets.get(), service_, account, SECRET_SEARCH_LOAD_SECRETS);
  for (GList* at = items.get(); at; at = at->next) {
    auto* item = static_cast<SecretItem*>(at->data);
    if (api->secret_item_get_locked(item)) continue;
    SecretValue* value = api->secret_item_get_secret(item);
    if (!value) continue;
    const char* text = api->secret_value_get_text(value);
    std::optional<QString> found;
    if (text) found = QString::fromUtf8(text);
    api->secret_value_unref(value);
    if (found) return found;
  }
  return std::nullopt;
}

bool Credentials::locked(const QString& account) const {
  const Secret* api = secret();
  if (!api) return false;
  const Service secrets = connect(*api);
  if (!secrets) return false;
  const Items items = search(*api, secrets.get(), service_, account, SECRET_SEARCH_NONE);
  for (GList* at = items.get(); at; at = at->next)
    if (api->secret_item_get_locked(static_cast<SecretItem*>(at->data))) return true;
  return false;
}

bool Credentials::unlock(const QString& account) {
  const Secret* api = secret();
  if (!api) return false;
  const Service secrets = connect(*api);
  if (!secrets) return false;
  const Items items = search(*api, secrets.get(), service_, account, SECRET_SEARCH_NONE);
  // Only the locked ones are asked for; the list holds the search's own
  // references, which it lets go of itself.
  GList* asked = nullptr;
  for (GList* at = items.get(); at; at = at->next)
    if (api->secret_item_get_locked(static_cast<SecretItem*>(at->data))) asked = api->g_list_prepend(asked, at->data);
  if (!asked) return false;
  GError* error = nullptr;
  GList* unlocked = nullptr;
  const int count = api->secret_service_unlock_sync(secrets.get(), asked, nullptr, &unlocked, &error);
  api->g_clear_error(&error);
  api->g_list_free(asked);
  if (unlocked) unrefItems(unlocked);
  return count > 0;
}

bool Credentials::store(const QString& account, const QString& value) {
  const Secret* api = secret();
  if (!api) return false;
  GError* error = nullptr;
  const Attributes attributes(*api, service_, account);
  bool ok = false;
  if (value.isEmpty()) {
    api->secret_password_clearv_sync(schema(), attributes.table, nullptr, &error);
    ok = !error;
  } else {
    const QByteArray label = (service_ + QStringLiteral(": ") + account).toUtf8();
    const QByteArray secret = value.toUtf8();
    ok = api->secret_password_storev_sync(schema(), attributes.table, SECRET_COLLECTION_DEFAULT, label.constData(),
                                      secret.constData(), nullptr, &error);
  }
  api->g_clear_error(&error);
  return ok;
}
