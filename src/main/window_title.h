#pragma once
#include <string>

namespace lumox {
inline constexpr const char* kEnglishTitle = "Task League";
inline constexpr const char* kPersianTitle = "لیگ کارها";

// The window title from LANGUAGE, LC_ALL, LC_MESSAGES and LANG.
std::string window_title_for_locale();
}  // namespace lumox
