// Test-side looks at the Secret Service through libsecret's own blocking calls, to check
// what the client under test left behind.
#pragma once
#include <libsecret/secret.h>

#include <map>
#include <string>
#include <vector>

namespace lx_test {

struct StoredItem {
  std::map<std::string, std::string> attributes;
  std::string content_type;
  std::string label;
  bool locked = false;
};

// The attributes of an item as the client set them: gnome-keyring may report the item's
// type as an extra "xdg:schema" attribute of its own.
inline std::map<std::string, std::string> own_attributes(std::map<std::string, std::string> attributes) {
  attributes.erase("xdg:schema");
  return attributes;
}

// Every item matching `attributes` (empty on any failure).
inline std::vector<StoredItem> stored_items(const std::map<std::string, std::string>& attributes) {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  for (const auto& [k, v] : attributes)
    g_hash_table_insert(table, const_cast<char*>(k.c_str()), const_cast<char*>(v.c_str()));
  GError* error = nullptr;
  auto flags = static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_LOAD_SECRETS);
  GList* items = secret_service_search_sync(nullptr, nullptr, table, flags, nullptr, &error);
  g_hash_table_unref(table);
  std::vector<StoredItem> out;
  if (error) {
    g_error_free(error);
    return out;
  }
  for (GList* l = items; l; l = l->next) {
    auto* item = static_cast<SecretItem*>(l->data);
    StoredItem s;
    s.locked = secret_item_get_locked(item);
    gchar* label = secret_item_get_label(item);
    s.label = label ? label : "";
    g_free(label);
    GHashTable* attrs = secret_item_get_attributes(item);
    GHashTableIter it;
    gpointer k, v;
    g_hash_table_iter_init(&it, attrs);
    while (g_hash_table_iter_next(&it, &k, &v)) s.attributes[static_cast<char*>(k)] = static_cast<char*>(v);
    g_hash_table_unref(attrs);
    if (SecretValue* value = secret_item_get_secret(item)) {
      s.content_type = secret_value_get_content_type(value);
      secret_value_unref(value);
    }
    out.push_back(std::move(s));
  }
  g_list_free_full(items, g_object_unref);
  return out;
}

}  // namespace lx_test
