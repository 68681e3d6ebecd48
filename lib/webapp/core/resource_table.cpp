#include "webapp/core/resource_table.h"

namespace lx::webapp::core {

ResourceTable& ResourceTable::process() {
  static ResourceTable* table = new ResourceTable();  // deliberately leaked, see the header
  return *table;
}

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  ResourceId id = next_++;
  items_.emplace(id, std::move(resource));
  return id;
}

void ResourceTable::restore(ResourceId id, std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  if (id == 0 || id >= next_) return;  // only ids this table gave out
  items_.try_emplace(id, std::move(resource));
}

std::shared_ptr<Resource> ResourceTable::get(ResourceId id) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(id);
  return it == items_.end() ? nullptr : it->second;
}

bool ResourceTable::close(ResourceId id) {
  std::shared_ptr<Resource> gone;  // released after the lock, in case its destructor is slow
  std::lock_guard lock(mutex_);
  auto it = items_.find(id);
  if (it == items_.end()) return false;
  gone = std::move(it->second);
  items_.erase(it);
  return true;
}

std::string ResourceTable::not_found(ResourceId id) { return "resource id " + std::to_string(id) + " not found"; }

}  // namespace lx::webapp::core
