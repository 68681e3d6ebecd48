# The configure-time checks of the platform's addresses, one case per run of resolve_settings.cmake.
# Each case: settings (a |-separated list of name=value), then "ok" with the expected patterns
# and panel address, or "fail" with a text the message must hold.
set(failures 0)
function(check_case settings want expect1 expect2)
  string(REPLACE "|" ";" pairs "${settings}")
  set(args -DLX_SOURCE_DIR=${LX_SOURCE_DIR})
  # Unless a case says otherwise, the shipped defaults.
  set(have_base FALSE)
  set(have_domain FALSE)
  foreach(p IN LISTS pairs)
    if(p MATCHES "^platform_base_url=")
      set(have_base TRUE)
    elseif(p MATCHES "^platform_domain=")
      set(have_domain TRUE)
    endif()
    list(APPEND args "-D${p}")
  endforeach()
  if(NOT have_base)
    list(APPEND args "-Dplatform_base_url=https://app.lumox.example")
  endif()
  if(NOT have_domain)
    list(APPEND args "-Dplatform_domain=lumox.example")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} ${args} -P ${CMAKE_CURRENT_LIST_DIR}/resolve_settings.cmake
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(all "${out}${err}")
  string(REPLACE "\n" " " flat "${all}")
  string(REGEX REPLACE " +" " " flat "${flat}")
  if(want STREQUAL "ok")
    string(FIND "${flat}" "origins=${expect1}" o)
    string(FIND "${flat}" "panel=${expect2}" p)
    if(NOT rc EQUAL 0 OR o EQUAL -1 OR p EQUAL -1)
      message(SEND_ERROR "[${settings}] expected to pass with ${expect1} and ${expect2}; got (${rc}): ${all}")
    endif()
  else()
    string(FIND "${flat}" "${expect1}" at)
    if(rc EQUAL 0 OR at EQUAL -1)
      message(SEND_ERROR "[${settings}] expected to stop naming \"${expect1}\"; got (${rc}): ${all}")
    endif()
  endif()
endfunction()

set(panel_path "/app/task-league?standalone=1&sv=1.0.0.2")
# The shipped defaults.
check_case("" ok "https://app.lumox.example;https://accounts.lumox.example;https://*.lumox.example"
           "https://app.lumox.example${panel_path}")
# The README's deployment example.
check_case("platform_base_url=https://app.example.org|platform_domain=example.org" ok
           "https://app.example.org;https://accounts.example.org;https://*.example.org"
           "https://app.example.org${panel_path}")
check_case("platform_base_url=https://app.example.org|platform_domain=example.org|platform_sibling_url=https://id.example.org|panel_address=https://app.example.org/p" ok
           "https://app.example.org;https://id.example.org;https://*.example.org" "https://app.example.org/p")
# An old build directory keeps the list it was configured with; the same list is fine.
check_case("trusted_remote_origins_commas=https://app.lumox.example,https://accounts.lumox.example,https://*.lumox.example" ok
           "https://app.lumox.example;https://accounts.lumox.example;https://*.lumox.example"
           "https://app.lumox.example${panel_path}")

# The base address alone, under another domain than the default one.
check_case("platform_base_url=https://app.example.org" fail "pass -Dplatform_base_url and -Dplatform_domain together" "")
check_case("platform_domain=" fail "platform_domain must be a lower-case domain name" "")
check_case("platform_domain=Lumox.Example" fail "platform_domain must be a lower-case domain name" "")
check_case("platform_base_url=" fail "platform_base_url must be https://" "")
check_case("platform_base_url=https://app.lumox.example/" fail "platform_base_url must be https://" "")
check_case("platform_base_url=http://app.lumox.example" fail "platform_base_url must be https://" "")
check_case("platform_base_url=https://app.lumox.example:8443" fail "platform_base_url must be https://" "")
# The bare domain is not under itself: the third pattern would not admit it.
check_case("platform_base_url=https://lumox.example" fail "is not under platform_domain" "")
check_case("platform_sibling_url=https://accounts.other.example" fail "platform_sibling_url" "")
check_case("platform_sibling_url=https://*" fail "platform_sibling_url must be https://" "")
check_case("panel_address=https://other.example/app" fail "panel_address" "")
check_case("panel_address=http://app.lumox.example/app" fail "panel_address" "")
check_case("panel_address=https://app.lumox.example:8443/app" fail "panel_address" "")
check_case("panel_address=https://app.lumox.example/a\"b" fail "panel_address" "")
check_case("panel_address=https://app.lumox.example.evil.example/" fail "panel_address" "")
# The list cannot be passed on its own any more: two, four or other entries stop the step.
check_case("trusted_remote_origins_commas=https://app.lumox.example,https://accounts.lumox.example" fail
           "pass those three settings instead" "")
check_case("trusted_remote_origins_commas=https://app.lumox.example,https://accounts.lumox.example,https://*.lumox.example,https://x.example" fail
           "pass those three settings instead" "")
