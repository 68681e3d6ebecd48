// The process's table of page-held objects (images, menus), each under a numeric id that a page
// passes back. Safe from any thread; the objects themselves say which thread they need.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "sys/result.h"

namespace lx::webapp::core {

using ResourceId = uint64_t;

class Resource {
 public:
  virtual ~Resource() = default;
  // "Image", "Menu", "MenuItem", ...: shown in errors and to pages.
  virtual std::string_view kind() const = 0;
};

class ResourceTable {
 public:
  // The one table of this process. Never destroyed: widgets in it must not be freed after GTK.
  static ResourceTable& process();

  // Stores the object under a new id. Ids are never reused, so a stale id cannot name a new object.
  ResourceId add(std::shared_ptr<Resource> resource);
  // Puts an object back under the id it had (a closed menu item that a menu still holds).
  void restore(ResourceId id, std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(ResourceId id) const;
  // Forgets the id; false when there was no such id.
  bool close(ResourceId id);

  // The object of type T under `id`, or the error text a page gets.
  template <class T>
  Result<std::shared_ptr<T>> get_as(ResourceId id, std::string_view wanted) const {
    auto r = get(id);
    if (!r) return Error{not_found(id)};
    auto typed = std::dynamic_pointer_cast<T>(r);
    if (!typed) return Error{"resource " + std::to_string(id) + " (" + std::string(r->kind()) + ") is not " +
                             std::string(wanted)};
    return typed;
  }

  static std::string not_found(ResourceId id);

 private:
  mutable std::mutex mutex_;
  std::map<ResourceId, std::shared_ptr<Resource>> items_;
  ResourceId next_ = 1;
};

}  // namespace lx::webapp::core
