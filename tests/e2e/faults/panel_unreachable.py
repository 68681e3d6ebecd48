"""The panel unreachable at start: the stand-in drops the connection of the panel's first two
requests, so the window's first load fails as if the network were away. The window loads the panel
again by itself and reaches it, with no restart, while the process stays the same."""
from lxe2e import PANEL, Shell, check, platform, requests, wait_report

platform("/__control/script", {"path": "/app/task-league", "drop": True, "times": 2})

with Shell(env={"LANG": "en_US.UTF-8", "LUMOX_SHARED_SIGNIN": "0"}, name="unreachable") as shell:
    # The retries come after 2 s and then 4 s more.
    boot = wait_report("boot", timeout=40)[0]
    check(boot["href"] == PANEL, "the page landed on %r" % boot["href"])
    check(shell.proc.poll() is None, "the shell ended")
    check(len(requests("/app/task-league")) >= 3, "panel requests: %d" % len(requests("/app/task-league")))
print("ok")
