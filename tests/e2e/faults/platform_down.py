"""The platform down at start: the refresh call gets its connection closed without a reply. The
shell falls back to the page's own sign-in ("offline"), keeps the stored record, and the window
still opens the start address."""
from lxe2e import PANEL, Shell, check, read_record, record_json, requests, script, store_record, wait_report

stored = record_json(refresh_token="stored-refresh-token-0003")
store_record(stored)
script("/api/auth/refresh", drop=True)

with Shell(env={"LANG": "en_US.UTF-8"}, name="down") as shell:
    boot = wait_report("boot", timeout=30)[0]
    check(boot["href"] == PANEL and boot["panel_url"] == PANEL, "boot: %r" % boot)
    check("[lumox-signin] start: own sign-in (offline)" in shell.stderr(), shell.stderr())
    check(not requests("/api/sso/ticket") and not requests("/api/sso/session"), "a ticket was asked for")
    check(read_record() == stored, "the stored record changed")
print("ok")
