#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace lumox {

// The built-in start address of the panel.
std::string_view panel_address();

// The first argument after the program name when it is an https URL on the panel's host
// (hosts compared as the URL parser writes them), exactly as given; else the panel address.
std::string choose_start_address(const std::vector<std::string>& args);

}  // namespace lumox
