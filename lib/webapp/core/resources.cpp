/*
 * Lets a page give up an object it holds by id, looking only in the table of the calling web view.
 */
#include "webapp/core/command_table.h"
#include "webapp/core/groups.h"
#include "webapp/core/resource_table.h"

namespace lx::webapp::core {

namespace {

Reply close(Invoke& call) {
  auto rid = need_u64(call, "rid");
  if (!rid) return rid.take_error();
  auto table = resources_of(call);
  if (!table) return table.take_error();
  // A second close of the same id ends here too, as the first one removed it.
  if (!(*table)->close(*rid)) return Error{ResourceTable::not_found(*rid)};
  return Json(nullptr);
}

constexpr CommandRow kRows[] = {
    {"close", "rid: integer (an image or menu id of this page); frees it", close},
};

}  // namespace

// The resources group's commands, one row each.
GroupTable resources_table() { return {"resources", kRows, {}}; }

}  // namespace lx::webapp::core
