"""A connection reset in the middle of the TLS handshake is a network failure: the page that the
panel sends the window to, whose first two handshakes the platform resets, is loaded again until
it is reached (after 2 s and 4 s more)."""
from lxe2e import Shell, check, page, platform, release, scenario_steps, wait_report

HOST = "other.lumox.example"
page("/e2e/after-reset.html", """<!doctype html><meta charset="utf-8"><title>after reset</title>
<script>fetch('/__report', {method: 'POST', headers: {'Content-Type': 'application/json'},
  body: JSON.stringify({kind: 'reached', href: location.href})});</script>""")
scenario_steps(r"""
(async function () {
  await lxBarrier('armed');
  location.href = 'https://%s/e2e/after-reset.html';
})();
""" % HOST)

with Shell(env={"LANG": "en_US.UTF-8", "LUMOX_SHARED_SIGNIN": "0"}, name="reset") as shell:
    wait_report("boot", timeout=30)
    platform("/__control/handshake", {"host": HOST, "reset": 2})
    release("armed")
    reached = wait_report("reached", timeout=40)[0]
    check(reached["href"] == "https://%s/e2e/after-reset.html" % HOST, "reached %r" % reached["href"])
    resets = platform("/__control/handshakes")
    check(resets.get(HOST) == 2, "handshakes reset: %r" % resets)
print("ok")
