#include "webapp/core/resource_table.h"

#include <atomic>

#include "webapp/app_state.h"

namespace lx::webapp::core {

namespace {

// One count for every table, so that no two objects of the process ever share an id.
std::atomic<ResourceId> g_next_id{1};

}  // namespace

ResourceId ResourceTable::add(std::shared_ptr<Resource> resource) {
  ResourceId id = g_next_id.fetch_add(1);
  std::lock_guard lock(mutex_);
  items_.emplace(id, std::move(resource));
  return id;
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

void ResourceTable::clear() {
  std::map<ResourceId, std::shared_ptr<Resource>> gone;
  {
    std::lock_guard lock(mutex_);
    gone.swap(items_);
  }
}

size_t ResourceTable::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

std::string ResourceTable::not_found(ResourceId id) { return "resource id " + std::to_string(id) + " not found"; }

Result<ResourceTable*> resources_of(const Invoke& call) {
  const auto& state = call.window.state();
  if (!state) return Error{"the calling web view no longer exists"};
  return &state->resources;
}

}  // namespace lx::webapp::core
