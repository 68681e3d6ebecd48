#include "webapp/core/command_table.h"
#include "webapp/core/groups.h"

namespace lx::webapp::core {

namespace {

Reply version(Invoke& call) { return Json(call.app().context().package.version.to_string()); }
Reply name(Invoke& call) { return Json(call.app().context().package.name); }
Reply identifier(Invoke& call) { return Json(call.app().context().configuration.identifier); }
Reply framework_version(Invoke&) { return Json(std::string(kFrameworkVersion)); }
Reply supports_multiple_windows(Invoke&) { return Json(true); }

// The program carries no mark of the package it was installed from (a .deb, a tarball or a
// build tree all run the same binary), and guessing from the install path would be wrong as
// often as right. So it answers that it does not know.
Reply bundle_type(Invoke&) { return Json(nullptr); }

// register_listener and remove_listener are not served: they have no meaning here.
constexpr CommandRow kRows[] = {
    {"version", "none -> string (the package version)", version},
    {"name", "none -> string (the package name)", name},
    {"framework_version", "none -> string (this web-view layer's version)", framework_version},
    {"identifier", "none -> string (the application identifier)", identifier},
    {"bundle_type", "none -> null (the package kind is not known to the program)", bundle_type},
    not_served("register_listener"),
    not_served("remove_listener"),
    {"supports_multiple_windows", "none -> boolean (true)", supports_multiple_windows},
};

constexpr std::string_view kNotAdmitted[] = {
    "app_hide",          "app_show",      "default_window_icon", "fetch_data_store_identifiers",
    "remove_data_store", "set_app_theme", "set_dock_visibility",
};

}  // namespace

GroupTable app_table() { return {"app", kRows, kNotAdmitted}; }

}  // namespace lx::webapp::core
