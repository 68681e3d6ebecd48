"""The platform answering only after 9 s: the refresh call runs out of the client's 8 s request
limit, the shell falls back to the page's own sign-in ("offline") and the window opens the start
address."""
import time

from lxe2e import PANEL, Shell, check, read_record, record_json, script, store_record, wait_report

stored = record_json(refresh_token="stored-refresh-token-0004")
store_record(stored)
script("/api/auth/refresh", delay=9, json={"token": "late", "refreshToken": "late-refresh-token-0004"})

with Shell(env={"LANG": "en_US.UTF-8"}, name="slow") as shell:
    boot = wait_report("boot", timeout=40)[0]
    took = time.monotonic() - shell.started
    check(boot["href"] == PANEL, "boot: %r" % boot)
    check("[lumox-signin] start: own sign-in (offline)" in shell.stderr(), shell.stderr())
    check(7.5 <= took <= 14, "the window's page loaded %.1f s after start" % took)
    check(read_record() == stored, "the stored record changed")
    print("page loaded %.1f s after start" % took)
print("ok")
