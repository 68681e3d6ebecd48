// The page-held objects (images, menus) of one web view, each under a numeric id that its page
// passes back. A view's objects belong to the document that made them: the table is emptied when
// the view loads a new top-level document or is destroyed. Ids come from one count for the whole
// process and are never reused, so an id of another view, or of an earlier document, is simply
// not in the table, and gets the answer an unknown id gets. Safe from any thread; the objects
// themselves say which thread they need.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "sys/result.h"

namespace lx::webapp {
class Invoke;
}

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
  // Stores the object under a new id.
  ResourceId add(std::shared_ptr<Resource> resource);
  std::shared_ptr<Resource> get(ResourceId id) const;
  // Forgets the id; false when there was no such id.
  bool close(ResourceId id);
  // Forgets every object: the document that made them is gone.
  void clear();
  size_t size() const;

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
};

// The table of the web view whose page made the call.
Result<ResourceTable*> resources_of(const Invoke& call);

}  // namespace lx::webapp::core
