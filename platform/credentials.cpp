/*
 * Keeps text secrets in the desktop's Secret Service through libsecret, filed under a service and
 * an account. find() returns the first unlocked match that holds text, while store() writes a
 * value or, given an empty one, deletes the entry. Both use the same schema and attribute table,
 * so what one writes the other can find. The calls are synchronous and block the calling thread
 * until the service answers.
 */
#include "platform/credentials.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

#include <memory>

namespace {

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

// The table owns neither keys nor values: it points into the two byte arrays, which must live as
// long as it does. A copy would share the table and release it twice, hence no copying.
struct Attributes {
  QByteArray service;
  QByteArray account;
  GHashTable* table;
  Attributes(const QString& s, const QString& a) : service(s.toUtf8()), account(a.toUtf8()) {
    table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("service"), service.data());
    g_hash_table_insert(table, const_cast<char*>("account"), account.data());
  }
  ~Attributes() { g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
};

// Frees the list and drops the reference held on each item.
void unrefItems(GList* items) { g_list_free_full(items, g_object_unref); }

}  // namespace

Credentials::Credentials(QString service) : service_(std::move(service)) {}

Credentials::~Credentials() = default;

std::optional<QString> Credentials::find(const QString& account) const {
  GError* error = nullptr;
  std::unique_ptr<SecretService, decltype(&g_object_unref)> secrets(
      secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error), g_object_unref);
  if (!secrets) {
    g_clear_error(&error);
    return std::nullopt;
  }
  // A search without SECRET_SEARCH_UNLOCK never brings up a prompt: locked
  // items come back without their secrets and count as absent.
  const Attributes attributes(service_, account);
  std::unique_ptr<GList, decltype(&unrefItems)> items(
      secret_service_search_sync(secrets.get(), schema(), attributes.table, SECRET_SEARCH_LOAD_SECRETS, nullptr, &error),
      unrefItems);
  // A failed search leaves the list null, so it ends like one without matches.
  g_clear_error(&error);
  for (GList* at = items.get(); at; at = at->next) {
    auto* item = static_cast<SecretItem*>(at->data);
    if (secret_item_get_locked(item)) continue;
    SecretValue* value = secret_item_get_secret(item);
    if (!value) continue;
    const char* text = secret_value_get_text(value);
    std::optional<QString> found;
    // The text is null when the secret is not stored as plain text; the search then goes on to the
    // next item.
    if (text) found = QString::fromUtf8(text);
    secret_value_unref(value);
    if (found) return found;
  }
  return std::nullopt;
}

bool Credentials::store(const QString& account, const QString& value) {
  GError* error = nullptr;
  const Attributes attributes(service_, account);
  bool ok = false;
  if (value.isEmpty()) {
    secret_password_clearv_sync(schema(), attributes.table, nullptr, &error);
    // The call also returns false when there was nothing to delete, so only an error counts as
    // failure.
    ok = !error;
  } else {
    const QByteArray label = (service_ + QStringLiteral(": ") + account).toUtf8();
    const QByteArray secret = value.toUtf8();
    ok = secret_password_storev_sync(schema(), attributes.table, SECRET_COLLECTION_DEFAULT, label.constData(),
                                      secret.constData(), nullptr, &error);
  }
  g_clear_error(&error);
  return ok;
}
