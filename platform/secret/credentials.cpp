/*
 * Looks up, stores, clears and unlocks text secrets in the desktop's Secret Service, found by a
 * service and an account name. The public operations take the lazily loaded function table from
 * secret() and return their empty or failing value when it is null. They are synchronous and block
 * the calling thread. find() passes over locked items, locked() reports them, and unlock() asks
 * the store to open them by talking to it over D-Bus, waiting for its prompt on a private main
 * context.
 */
#include "platform/secret/credentials.h"

#include "platform/core/lazy_library.h"

// GLib names a struct member "signals", which Qt defines as a keyword.
#undef signals
#include <libsecret/secret.h>

#include <memory>
#include <optional>
#include <vector>

namespace {

// libsecret, and GLib's object and I/O layers behind it, are loaded with the
// first credential asked for: the idle program needs none. GLib's own
// functions come through the same handle, which reaches its dependencies.
#define ZANTOVEL_SECRET_FUNCTIONS(X) \
  X(secret_service_get_sync) \
  X(secret_service_search_sync) \
  X(secret_collection_for_alias_sync) \
  X(secret_collection_get_locked) \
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
  X(g_clear_error) \
  X(g_dbus_proxy_get_connection) \
  X(g_dbus_connection_call_sync) \
  X(g_variant_new_string) \
  X(g_variant_new_tuple) \
  X(g_variant_get_child_value) \
  X(g_variant_get_string) \
  X(g_variant_unref) \
  X(g_variant_new_objv) \
  X(g_variant_n_children) \
  X(g_variant_classify) \
  X(g_variant_get_boolean) \
  X(g_dbus_proxy_get_object_path) \
  X(g_dbus_connection_signal_subscribe) \
  X(g_dbus_connection_signal_unsubscribe) \
  X(g_bus_watch_name_on_connection) \
  X(g_bus_unwatch_name) \
  X(g_main_context_new) \
  X(g_main_context_push_thread_default) \
  X(g_main_context_pop_thread_default) \
  X(g_main_context_iteration) \
  X(g_main_context_unref) \
  X(g_main_loop_new) \
  X(g_main_loop_run) \
  X(g_main_loop_quit) \
  X(g_main_loop_unref)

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

// The search attributes in the form libsecret takes. The table holds bare pointers to the keys and
// to the bytes of `service` and `account`, without copying them, so this object has to outlive the
// calls that use `table`. A copy would release the same table twice, hence none is allowed.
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

// Frees the list and gives up the reference on each item. As a unique_ptr deleter it receives just
// the pointer, so it fetches the function table again; that is loaded by then, because a list came
// from it. An empty result is a null list, for which unique_ptr does not call this.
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
  // The deleter gives back the reference taken here. The error's details are dropped: callers see
  // null, whatever the cause.
  Service secrets(api.secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error), api.g_object_unref);
  api.g_clear_error(&error);
  return secrets;
}

// The account's items. A search without SECRET_SEARCH_UNLOCK never brings up
// a prompt: locked items come back without their secrets. `failed`, when
// given, tells a search that went wrong from one that found nothing.
Items search(const Secret& api, SecretService* secrets, const QString& service, const QString& account,
             SecretSearchFlags flags, bool* failed = nullptr) {
  GError* error = nullptr;
  const Attributes attributes(api, service, account);
  Items items(api.secret_service_search_sync(secrets, schema(), attributes.table, flags, nullptr, &error),
              unrefItems);
  // Read before the error is cleared, which sets it back to null. The list cannot tell, since it
  // is null both for no match and for a failure.
  if (failed) *failed = error != nullptr;
  api.g_clear_error(&error);
  return items;
}

// The unique bus name that serves the Secret Service now; none when nobody
// does or the bus does not answer.
std::optional<QByteArray> owner(const Secret& api, GDBusConnection* bus) {
  // A floating reference, which g_variant_new_tuple takes over below, so it is not released here.
  GVariant* name = api.g_variant_new_string("org.freedesktop.secrets");
  GError* error = nullptr;
  GVariant* reply = api.g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetNameOwner",
      api.g_variant_new_tuple(&name, 1), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  api.g_clear_error(&error);
  // The bus answers with an error when nobody holds the name, and that too ends up here as a null
  // reply.
  if (!reply) return std::nullopt;
  GVariant* first = api.g_variant_get_child_value(reply, 0);
  // Copied, because the text belongs to the variants released next.
  std::optional<QByteArray> unique = QByteArray(api.g_variant_get_string(first, nullptr));
  api.g_variant_unref(first);
  api.g_variant_unref(reply);
  return unique;
}

// A call to the service's owner; null (with the error let go of) when it
// failed.
GVariant* call(const Secret& api, GDBusConnection* bus, const QByteArray& owner, const char* path,
               const char* interface, const char* method, GVariant* argument) {
  GError* error = nullptr;
  // The call goes to the unique name, so it reaches the very process whose signal and departure
  // are watched, not a successor under the well-known name. The tuple takes over `argument`, which
  // must be floating; a reply that is not null is the caller's to release.
  GVariant* reply = api.g_dbus_connection_call_sync(bus, owner.constData(), path, interface, method,
                                                    api.g_variant_new_tuple(&argument, 1), nullptr,
                                                    G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
  api.g_clear_error(&error);
  return reply;
}

// The store's prompt, from its start until it completed or the store left
// the bus. libsecret's own wait never returns when the store leaves while
// its prompt is up, so it is waited for here, on a main context of its own.
struct PromptWait {
  const Secret& api;
  GMainLoop* loop = nullptr;
  bool completed = false;
  // Stays true unless the signal's first value is a boolean false, so an empty or oddly typed
  // signal counts as a refusal.
  bool dismissed = true;
  bool vanished = false;

  static void onCompleted(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                          GVariant* parameters, gpointer data) {
    auto* wait = static_cast<PromptWait*>(data);
    const Secret& api = wait->api;
    if (api.g_variant_n_children(parameters) > 0) {
      GVariant* first = api.g_variant_get_child_value(parameters, 0);
      wait->dismissed = api.g_variant_classify(first) != G_VARIANT_CLASS_BOOLEAN || api.g_variant_get_boolean(first);
      api.g_variant_unref(first);
    }
    wait->completed = true;
    api.g_main_loop_quit(wait->loop);
  }
  // GLib also calls this when the name has no owner as the watch begins, so a store that left
  // before the prompt was started does not leave the wait hanging.
  static void onVanished(GDBusConnection*, const gchar*, gpointer data) {
    auto* wait = static_cast<PromptWait*>(data);
    wait->vanished = true;
    wait->api.g_main_loop_quit(wait->loop);
  }
};

Credentials::Unlock prompt(const Secret& api, GDBusConnection* bus, const QByteArray& owner, const char* path) {
  GMainContext* context = api.g_main_context_new();
  // GLib delivers signals and name changes on the context that is the thread's default when they
  // are subscribed to. With this one pushed first, both handlers run inside the loop below on the
  // calling thread, so the fields of `wait` need no lock.
  api.g_main_context_push_thread_default(context);
  PromptWait wait{api, api.g_main_loop_new(context, FALSE)};
  // Subscribed before Prompt is called, as the store may complete the prompt before that call
  // returns. The signal is then queued on `context` until the loop runs.
  const guint completed = api.g_dbus_connection_signal_subscribe(
      bus, owner.constData(), "org.freedesktop.Secret.Prompt", "Completed", path, nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
      PromptWait::onCompleted, &wait, nullptr);
  const guint watch = api.g_bus_watch_name_on_connection(bus, owner.constData(), G_BUS_NAME_WATCHER_FLAGS_NONE,
                                                         nullptr, PromptWait::onVanished, &wait, nullptr);
  GVariant* started = call(api, bus, owner, path, "org.freedesktop.Secret.Prompt", "Prompt", api.g_variant_new_string(""));
  if (started) {
    // The handlers run on `context`, which is not turned before the loop starts, so a quit cannot
    // come too early and be lost. The flags, not the end of a run, decide when the wait is over.
    api.g_variant_unref(started);
    while (!wait.completed && !wait.vanished) api.g_main_loop_run(wait.loop);
  }
  api.g_bus_unwatch_name(watch);
  api.g_dbus_connection_signal_unsubscribe(bus, completed);
  // Works off what was already queued on the context while `wait` and its loop still exist, since
  // the handlers hold a pointer to that local.
  while (api.g_main_context_iteration(context, FALSE)) {
  }
  api.g_main_loop_unref(wait.loop);
  api.g_main_context_pop_thread_default(context);
  api.g_main_context_unref(context);
  // A store that left outranks an answer: even with `completed` set, the result is failed.
  if (!started || wait.vanished) return Credentials::Unlock::failed;
  return wait.dismissed ? Credentials::Unlock::refused : Credentials::Unlock::opened;
}

}  // namespace

// Returns the first item that is unlocked, has its secret loaded and holds text. None covers a
// missing item, a locked one and a failure alike; locked() tells the second case apart.
std::optional<QString> Credentials::find(const QString& account) const {
  const Secret* api = secret();
  if (!api) return std::nullopt;
  const Service secrets = connect(*api);
  if (!secrets) return std::nullopt;
  // Without this flag the items would come back without their secrets, and the loop would skip
  // them.
  const Items items = search(*api, secrets.get(), service_, account, SECRET_SEARCH_LOAD_SECRETS);
  for (GList* at = items.get(); at; at = at->next) {
    auto* item = static_cast<SecretItem*>(at->data);
    if (api->secret_item_get_locked(item)) continue;
    SecretValue* value = api->secret_item_get_secret(item);
    if (!value) continue;
    const char* text = api->secret_value_get_text(value);
    std::optional<QString> found;
    // Converted into a string of its own before the value that owns `text` is released.
    if (text) found = QString::fromUtf8(text);
    api->secret_value_unref(value);
    if (found) return found;
  }
  return std::nullopt;
}

// False also stands for a missing library, an unreachable service or a failed search, so it does
// not prove that the account's secret can be read.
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

// Finds the account's locked items, sends their paths in one Unlock call and, if the store answers
// with a prompt, shows it and waits for the outcome. `opened` means that nothing found is left
// locked; it is also the result when the account has no items, so find() may still return none
// afterwards.
Credentials::Unlock Credentials::unlock(const QString& account) {
  const Secret* api = secret();
  if (!api) return Unlock::failed;
  const Service secrets = connect(*api);
  if (!secrets) return Unlock::failed;
  // The service object is itself a D-Bus proxy. The connection is borrowed from it and not
  // released here; `secrets` keeps it alive until the end.
  GDBusConnection* bus = api->g_dbus_proxy_get_connection(reinterpret_cast<GDBusProxy*>(secrets.get()));
  const std::optional<QByteArray> serving = bus ? owner(*api, bus) : std::nullopt;
  if (!serving) return Unlock::failed;
  bool failed = false;
  const Items items = search(*api, secrets.get(), service_, account, SECRET_SEARCH_NONE, &failed);
  // Without this check a failed search would give no paths and be reported as opened.
  if (failed) return Unlock::failed;
  // Only the locked ones are asked for.
  std::vector<const char*> paths;
  // The collected paths belong to the items, so `items` has to live until the Unlock argument has
  // been built from them.
  for (GList* at = items.get(); at; at = at->next)
    if (api->secret_item_get_locked(static_cast<SecretItem*>(at->data)))
      paths.push_back(api->g_dbus_proxy_get_object_path(static_cast<GDBusProxy*>(at->data)));
  if (paths.empty()) return Unlock::opened;
  GVariant* reply = call(*api, bus, *serving, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Unlock",
                         api->g_variant_new_objv(paths.data(), gssize(paths.size())));
  // The reply holds the paths opened at once and then the path of a prompt, so the second value
  // decides how to go on. A shorter reply is treated as a failure.
  if (!reply || api->g_variant_n_children(reply) < 2) {
    if (reply) api->g_variant_unref(reply);
    return Unlock::failed;
  }
  GVariant* second = api->g_variant_get_child_value(reply, 1);
  const QByteArray path = api->g_variant_get_string(second, nullptr);
  api->g_variant_unref(second);
  api->g_variant_unref(reply);
  // "/": everything asked for is open without a prompt.
  if (path == "/") return Unlock::opened;
  return prompt(*api, bus, *serving, path.constData());
}

// Tells whether storing would bring up a prompt, by looking at the default collection, the same
// one store() writes to. When the state cannot be found out, the answer is false.
bool Credentials::storeAsks() const {
  const Secret* api = secret();
  if (!api) return false;
  const Service secrets = connect(*api);
  if (!secrets) return false;
  GError* error = nullptr;
  SecretCollection* collection = api->secret_collection_for_alias_sync(secrets.get(), SECRET_COLLECTION_DEFAULT,
                                                                       SECRET_COLLECTION_NONE, nullptr, &error);
  // Kept before the error is cleared: a null collection with an error means unknown, without one
  // it means that no default collection exists.
  const bool failed = error != nullptr;
  api->g_clear_error(&error);
  if (failed) return false;
  // None yet: the store would create it, asking for its password.
  if (!collection) return true;
  const bool locked = api->secret_collection_get_locked(collection);
  api->g_object_unref(collection);
  return locked;
}

// Writes the value, or removes the entry when the value is empty, so an empty secret is never
// stored.
bool Credentials::store(const QString& account, const QString& value) {
  const Secret* api = secret();
  if (!api) return false;
  GError* error = nullptr;
  const Attributes attributes(*api, service_, account);
  bool ok = false;
  if (value.isEmpty()) {
    api->secret_password_clearv_sync(schema(), attributes.table, nullptr, &error);
    // Judged by the error and not by the call's result, which is also false when nothing matched.
    // Clearing an account that has no entry therefore succeeds.
    ok = !error;
  } else {
    // The label is what keyring tools display: service "Mail" and account "work" give "Mail:
    // work". Lookups go by the attributes, not by this text.
    const QByteArray label = (service_ + QStringLiteral(": ") + account).toUtf8();
    const QByteArray secret = value.toUtf8();
    ok = api->secret_password_storev_sync(schema(), attributes.table, SECRET_COLLECTION_DEFAULT, label.constData(),
                                      secret.constData(), nullptr, &error);
  }
  // Clearing a null error does nothing, so both branches can end here.
  api->g_clear_error(&error);
  return ok;
}
