// Owning handles for GLib and GObject resources, for every layer that uses GLib.
#pragma once
#include <glib-object.h>

#include <memory>

namespace lx::gobj {

template <class T>
struct GObjectDeleter {
  void operator()(T* p) const {
    if (p) g_object_unref(p);
  }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

// Takes a new reference to an object owned elsewhere.
template <class T>
GObjectPtr<T> ref_object(T* p) {
  if (p) g_object_ref(p);
  return GObjectPtr<T>(p);
}

struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
using GCharPtr = std::unique_ptr<char, GFreeDeleter>;

struct GErrorDeleter {
  void operator()(GError* e) const {
    if (e) g_error_free(e);
  }
};
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;

struct GHashTableDeleter {
  void operator()(GHashTable* t) const {
    if (t) g_hash_table_unref(t);
  }
};
using GHashTablePtr = std::unique_ptr<GHashTable, GHashTableDeleter>;

struct GVariantDeleter {
  void operator()(GVariant* v) const {
    if (v) g_variant_unref(v);
  }
};
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;

// A GList of owned GObjects.
struct ObjectListDeleter {
  void operator()(GList* l) const { g_list_free_full(l, g_object_unref); }
};
using ObjectListPtr = std::unique_ptr<GList, ObjectListDeleter>;

// A heap value handed to a GLib callback as its user data: the source or closure owns it from
// then on, and the matching free function (its destroy notify) ends it.
template <class T, class... Args>
gpointer new_user_data(Args&&... args) {
  return std::make_unique<T>(std::forward<Args>(args)...).release();
}
template <class T>
void free_user_data(gpointer data) {
  std::unique_ptr<T> owned(static_cast<T*>(data));
}
template <class T>
void free_closure_data(gpointer data, GClosure*) {
  free_user_data<T>(data);
}

}  // namespace lx::gobj
