# The built-in settings that name the platform's addresses, resolved and checked together.
#
# The grant table admits pages by three URL patterns made from these settings:
#   1. platform_base_url                  (the platform host)
#   2. platform_sibling_url               (a sibling web origin; default https://accounts.<platform_domain>)
#   3. "https://*." + platform_domain     (every https host under the maker's domain)
# so a deployment passes platform_base_url and platform_domain together, and panel_address or
# platform_sibling_url only when they differ from their defaults. A value that would leave the
# table open to other sites, or the panel refused, stops the configure step here.
#
# In:  platform_base_url, platform_domain, platform_sibling_url, panel_address (the last two may
#      be empty: their defaults), trusted_remote_origins (optional; only checked).
# Out: LX_SIBLING_URL, LX_PANEL_ADDRESS, LX_TRUSTED_ORIGINS (a list of exactly three patterns).

set(LX_PANEL_PATH "/app/task-league?standalone=1&sv=1.0.0.2")
set(LX_SETTINGS_EXAMPLE "-Dplatform_base_url=https://app.example.org -Dplatform_domain=example.org")

function(lx_settings_fail)
  # The pieces of the text are the arguments; none holds a ";".
  string(JOIN "" text ${ARGV})
  message(FATAL_ERROR "Build settings: ${text}\n"
          "The platform's addresses go together: pass platform_base_url with platform_domain "
          "(and panel_address or platform_sibling_url only to change their defaults), for example\n"
          "  ${LX_SETTINGS_EXAMPLE}")
endfunction()

# A lower-case DNS name: labels of letters, digits and inner hyphens, joined by dots.
set(LX_LABEL_RE "[a-z0-9]([a-z0-9-]*[a-z0-9])?")
set(LX_DOMAIN_RE "${LX_LABEL_RE}(\\.${LX_LABEL_RE})*")

# `out` = the host of an origin "https://<host>" with nothing after it; fails naming `setting`.
function(lx_origin_host setting value out)
  if(NOT value MATCHES "^https://(${LX_DOMAIN_RE})$")
    lx_settings_fail("${setting} must be https:// followed by a lower-case host name, with no port, "
                     "path or trailing slash (it is \"${value}\"): pass -D${setting}=https://<host>.")
  endif()
  set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

function(lx_require_under_domain setting host domain)
  string(LENGTH "${host}" host_len)
  string(LENGTH ".${domain}" tail_len)
  set(under FALSE)
  if(host_len GREATER tail_len)
    math(EXPR start "${host_len} - ${tail_len}")
    string(SUBSTRING "${host}" ${start} -1 tail)
    if(tail STREQUAL ".${domain}")
      set(under TRUE)
    endif()
  endif()
  if(NOT under)
    lx_settings_fail("the host of ${setting} (${host}) is not under platform_domain (${domain}), so the "
                     "grant table's patterns would not agree: pass -D${setting} and -Dplatform_domain together.")
  endif()
endfunction()

function(lx_resolve_settings)
  if(NOT platform_domain MATCHES "^${LX_DOMAIN_RE}$")
    lx_settings_fail("platform_domain must be a lower-case domain name such as example.org "
                     "(it is \"${platform_domain}\"): pass -Dplatform_domain=<domain>.")
  endif()
  lx_origin_host(platform_base_url "${platform_base_url}" base_host)
  lx_require_under_domain(platform_base_url "${base_host}" "${platform_domain}")

  set(sibling "${platform_sibling_url}")
  if(sibling STREQUAL "")
    set(sibling "https://accounts.${platform_domain}")
  endif()
  lx_origin_host(platform_sibling_url "${sibling}" sibling_host)
  lx_require_under_domain(platform_sibling_url "${sibling_host}" "${platform_domain}")

  set(panel "${panel_address}")
  if(panel STREQUAL "")
    set(panel "${platform_base_url}${LX_PANEL_PATH}")
  endif()
  # Printable ASCII without quote or backslash: it becomes a C++ string literal as it is.
  string(REGEX MATCH "[^!-~]" unprintable "${panel}")
  string(FIND "${panel}" "\"" quote)
  string(FIND "${panel}" "\\" backslash)
  set(panel_host "")
  if(panel MATCHES "^https://([^/?#:@]+)(:443)?([/?#].*)?$")
    set(panel_host "${CMAKE_MATCH_1}")
  endif()
  if(NOT unprintable STREQUAL "" OR NOT quote EQUAL -1 OR NOT backslash EQUAL -1 OR NOT panel_host STREQUAL base_host)
    lx_settings_fail("panel_address (\"${panel}\") must be an https address on the host of platform_base_url "
                     "(${base_host}) at the default port, in printable ASCII without quotes or backslashes: pass "
                     "-Dpanel_address on that host, or leave it out for platform_base_url + ${LX_PANEL_PATH}.")
  endif()

  set(origins "${platform_base_url};${sibling};https://*.${platform_domain}")
  if(DEFINED trusted_remote_origins AND NOT trusted_remote_origins STREQUAL "" AND
     NOT trusted_remote_origins STREQUAL origins)
    string(REPLACE ";" ", " made "${origins}")
    string(REPLACE ";" ", " passed "${trusted_remote_origins}")
    lx_settings_fail("trusted_remote_origins is no longer a setting of its own: its three patterns are made "
                     "from platform_base_url, platform_sibling_url and platform_domain (here: ${made}), "
                     "but \"${passed}\" was passed: pass those three settings instead.")
  endif()
  list(LENGTH origins count)
  foreach(o IN LISTS origins)
    if(o STREQUAL "")
      set(count 0)
    endif()
  endforeach()
  if(NOT count EQUAL 3)
    string(REPLACE ";" ", " made "${origins}")
    lx_settings_fail("the grant table needs exactly three non-empty patterns (it got \"${made}\").")
  endif()

  set(LX_SIBLING_URL "${sibling}" PARENT_SCOPE)
  set(LX_PANEL_ADDRESS "${panel}" PARENT_SCOPE)
  set(LX_TRUSTED_ORIGINS "${origins}" PARENT_SCOPE)
endfunction()
