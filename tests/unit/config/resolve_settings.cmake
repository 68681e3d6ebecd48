# Resolves the build settings passed with -D, as the configure step does, and prints the result.
include(${LX_SOURCE_DIR}/config/settings.cmake)
foreach(v platform_base_url platform_domain)
  if(NOT DEFINED ${v})
    lx_settings_fail("${v} is not set")
  endif()
endforeach()
# A list cannot travel through this test's own lists; it comes with commas instead.
if(DEFINED trusted_remote_origins_commas)
  string(REPLACE "," ";" trusted_remote_origins "${trusted_remote_origins_commas}")
endif()
lx_resolve_settings()
message(STATUS "panel=${LX_PANEL_ADDRESS}")
message(STATUS "origins=${LX_TRUSTED_ORIGINS}")
