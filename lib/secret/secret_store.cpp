#include "secret/secret_store.h"

// For the prompt of an unlock asked for by object path: libsecret's own unlock would not tell
// when the prompt is shown, so the person's time could not be told from the service's.
#define SECRET_API_SUBJECT_TO_CHANGE
#include <libsecret/secret.h>

#include "gobj/handles.h"
#include "secret/bounded_loop.h"

namespace lx::secret {

namespace {

struct SecretValueDeleter {
  void operator()(SecretValue* v) const {
    if (v) secret_value_unref(v);
  }
};
using SecretValuePtr = std::unique_ptr<SecretValue, SecretValueDeleter>;

constexpr const char* kLockedText = "The secret storage is locked";
constexpr const char* kNoAttributesText = "No attributes given for the secret";

std::string timeout_text(std::chrono::milliseconds limit) {
  auto ms = limit.count();
  std::string amount = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  return "The Secret Service did not answer within " + amount;
}

// The error text of a finished call; a call that was cut off by the limit reports the limit.
Error failure(const BoundedLoop& loop, const GError* error, std::chrono::milliseconds limit) {
  if (loop.timed_out()) return Error{timeout_text(limit)};
  if (error && error->message && *error->message) return Error{error->message};
  return Error{"The Secret Service call failed"};
}

// The table borrows the strings of `attributes`, which outlives every call that uses it.
gobj::GHashTablePtr attribute_table(const Attributes& attributes) {
  gobj::GHashTablePtr table(g_hash_table_new(g_str_hash, g_str_equal));
  for (const auto& [k, v] : attributes)
    g_hash_table_insert(table.get(), const_cast<char*>(k.c_str()), const_cast<char*>(v.c_str()));
  return table;
}

Result<gobj::GObjectPtr<SecretService>> open_service(BoundedLoop& loop, std::chrono::milliseconds limit,
                                               SecretServiceFlags flags = SECRET_SERVICE_OPEN_SESSION) {
  auto result = loop.await([&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_open(SECRET_TYPE_SERVICE, nullptr, flags, c, cb, data);
  });
  if (!result) return Error{timeout_text(limit)};
  GError* raw = nullptr;
  gobj::GObjectPtr<SecretService> service(secret_service_open_finish(result.get(), &raw));
  gobj::GErrorPtr error(raw);
  if (!service) return failure(loop, error.get(), limit);
  return service;
}

Result<gobj::ObjectListPtr> search(BoundedLoop& loop, SecretService* service, GHashTable* table,
                                   SecretSearchFlags flags, std::chrono::milliseconds limit) {
  auto result = loop.await([&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_search(service, nullptr, table, flags, c, cb, data);
  });
  if (!result) return Error{timeout_text(limit)};
  GError* raw = nullptr;
  gobj::ObjectListPtr items(secret_service_search_finish(service, result.get(), &raw));
  gobj::GErrorPtr error(raw);
  if (error || loop.timed_out()) return failure(loop, error.get(), limit);
  return items;
}

}  // namespace

Result<std::chrono::milliseconds> unlock_default_collection(std::chrono::milliseconds limit,
                                                            std::chrono::milliseconds prompt_limit,
                                                            std::stop_token stop) {
  using std::chrono::milliseconds;
  BoundedLoop loop(limit, stop);
  // No session: nothing secret travels here.
  auto service = open_service(loop, limit, SECRET_SERVICE_NONE);
  if (!service) return service.take_error();

  auto found = loop.await([&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_collection_for_alias(service->get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, c, cb, data);
  });
  if (!found) return Error{timeout_text(limit)};
  GError* raw = nullptr;
  gobj::GObjectPtr<SecretCollection> collection(secret_collection_for_alias_finish(found.get(), &raw));
  gobj::GErrorPtr error(raw);
  if (error || loop.timed_out()) return failure(loop, error.get(), limit);
  if (!collection || !secret_collection_get_locked(collection.get())) return milliseconds(0);

  const char* path = g_dbus_proxy_get_object_path(G_DBUS_PROXY(collection.get()));
  auto called = loop.await([&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    g_dbus_proxy_call(G_DBUS_PROXY(service->get()), "Unlock", g_variant_new("(@ao)", g_variant_new_objv(&path, 1)),
                      G_DBUS_CALL_FLAGS_NONE, -1, c, cb, data);
  });
  if (!called) return Error{timeout_text(limit)};
  gobj::GVariantPtr reply(g_dbus_proxy_call_finish(G_DBUS_PROXY(service->get()), called.get(), &raw));
  gobj::GErrorPtr call_error(raw);
  if (!reply || loop.timed_out()) return failure(loop, call_error.get(), limit);
  gobj::GVariantPtr unlocked_now(g_variant_get_child_value(reply.get(), 0));
  const char* prompt_path = nullptr;
  g_variant_get_child(reply.get(), 1, "&o", &prompt_path);
  if (g_strcmp0(prompt_path, "/") == 0) {
    if (g_variant_n_children(unlocked_now.get()) < 1) return Error{kLockedText};
    return milliseconds(0);
  }

  // From here the person is asked; that time is theirs, not the service's.
  // Cancelling a call that shows a prompt dismisses the prompt.
  loop.restart_limit(prompt_limit);
  auto shown = std::chrono::steady_clock::now();
  auto answered = loop.await([&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_prompt_at_dbus_path(service->get(), prompt_path, G_VARIANT_TYPE("ao"), c, cb, data);
  });
  auto prompted = std::chrono::ceil<milliseconds>(std::chrono::steady_clock::now() - shown);
  if (!answered) return Error{timeout_text(prompt_limit)};
  gobj::GVariantPtr result(secret_service_prompt_at_dbus_path_finish(service->get(), answered.get(), &raw));
  gobj::GErrorPtr prompt_error(raw);
  if (prompt_error || loop.timed_out()) return failure(loop, prompt_error.get(), prompt_limit);
  if (!result || g_variant_n_children(result.get()) < 1) return Error{kLockedText};  // the person dismissed it
  return prompted;
}

Status store_secret(const Attributes& attributes, std::string_view label, std::string_view secret,
                    std::string_view content_type, std::chrono::milliseconds limit) {
  if (attributes.empty()) return Error{kNoAttributesText};
  BoundedLoop loop(limit);
  auto service = open_service(loop, limit);
  if (!service) return service.take_error();

  gobj::GHashTablePtr table = attribute_table(attributes);
  std::string label_text(label), type_text(content_type);
  SecretValuePtr value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), type_text.c_str()));
  auto result = loop.await([&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
    secret_service_store(service->get(), nullptr, table.get(), SECRET_COLLECTION_DEFAULT, label_text.c_str(),
                         value.get(), c, cb, data);
  });
  if (!result) return Error{timeout_text(limit)};
  GError* raw = nullptr;
  gboolean stored = secret_service_store_finish(service->get(), result.get(), &raw);
  gobj::GErrorPtr error(raw);
  if (!stored || error || loop.timed_out()) return failure(loop, error.get(), limit);
  return ok_status();
}

Result<std::optional<std::string>> read_secret(const Attributes& attributes, std::chrono::milliseconds limit) {
  if (attributes.empty()) return Error{kNoAttributesText};
  BoundedLoop loop(limit);
  auto service = open_service(loop, limit);
  if (!service) return service.take_error();

  gobj::GHashTablePtr table = attribute_table(attributes);
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK | SECRET_SEARCH_LOAD_SECRETS);
  auto items = search(loop, service->get(), table.get(), flags, limit);
  if (!items) return items.take_error();

  SecretItem* newest = nullptr;
  bool any_locked = false;
  for (GList* l = items->get(); l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    if (secret_item_get_locked(item)) {
      any_locked = true;
      continue;
    }
    if (!newest || secret_item_get_modified(item) > secret_item_get_modified(newest)) newest = item;
  }
  if (!newest) {
    if (any_locked) return Error{kLockedText};
    return std::optional<std::string>();
  }
  SecretValuePtr value(secret_item_get_secret(newest));
  if (!value) return Error{"The Secret Service gave no secret for the item"};
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  return std::optional<std::string>(std::string(bytes ? bytes : "", bytes ? length : 0));
}

Status delete_secret(const Attributes& attributes, std::chrono::milliseconds limit) {
  if (attributes.empty()) return Error{kNoAttributesText};
  BoundedLoop loop(limit);
  auto service = open_service(loop, limit);
  if (!service) return service.take_error();

  gobj::GHashTablePtr table = attribute_table(attributes);
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK);
  auto items = search(loop, service->get(), table.get(), flags, limit);
  if (!items) return items.take_error();

  for (GList* l = items->get(); l; l = l->next)
    if (secret_item_get_locked(static_cast<SecretItem*>(l->data))) return Error{kLockedText};
  for (GList* l = items->get(); l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    auto result = loop.await([&](GCancellable* c, GAsyncReadyCallback cb, gpointer data) {
      secret_item_delete(item, c, cb, data);
    });
    if (!result) return Error{timeout_text(limit)};
    GError* raw = nullptr;
    gboolean deleted = secret_item_delete_finish(item, result.get(), &raw);
    gobj::GErrorPtr error(raw);
    if (!deleted || error || loop.timed_out()) return failure(loop, error.get(), limit);
  }
  return ok_status();
}

}  // namespace lx::secret
