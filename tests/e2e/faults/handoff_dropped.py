"""With a stored record, the platform drops the hand-off request: its one-time ticket is never
sent again. The window loads the start address instead; that load's first request drops too and
is loaded again, as any load is, and the page lands on the panel without the hand-off's session,
to sign in by itself."""
import time

from lxe2e import (PANEL, Shell, check, platform, record_json, request_cookie, requests, script, store_record,
                   wait_report)

store_record(record_json(refresh_token="stored-refresh-token-0022"))
script("/api/sso/session", drop=True, times=1)
platform("/__control/script", {"path": "/app/task-league", "drop": True, "times": 1})

with Shell(env={"LANG": "en_US.UTF-8"}, name="handoff") as shell:
    boot = wait_report("boot", timeout=40)[0]
    check(boot["href"] == PANEL and boot["panel_url"] == PANEL, "boot: %r" % boot)
    check("[lumox-signin] start: shared session → ticket hand-off" in shell.stderr(), shell.stderr())
    time.sleep(3)  # beyond the first retry's wait
    handoffs = requests("/api/sso/session")
    check(len(handoffs) == 1, "the hand-off went out %d times" % len(handoffs))
    panels = requests("/app/task-league")
    check(len(panels) >= 2, "panel requests: %d" % len(panels))
    check(all(request_cookie(r, "lumox_session") is None for r in panels),
          "a panel request carries a session the dropped hand-off never set")
print("ok")
