"""The launcher guard: when the panel wanders to the platform's root page, the main window is
sent back to the start address, at most three times within 15 s; the fourth visit stays."""
from lxe2e import PANEL, Shell, check, page, reports, requests, scenario, wait_report

page("/", r"""<!doctype html><meta charset="utf-8"><title>launcher</title>
<script>
setTimeout(function () {
  fetch('/__report', {method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify({kind: 'root-stayed', href: location.href, t: Date.now(),
                          record: sessionStorage.getItem('lumox.scope.bounce')})});
}, 1500);
</script><h1>launcher</h1>""")
scenario(r"""
setTimeout(function () { location.href = '/'; }, 100);
""")

with Shell(env={"LUMOX_SHARED_SIGNIN": "0"}, name="guard") as shell:
    stayed = wait_report("root-stayed", timeout=30)[0]
    boots = [b for b in reports("boot") if b["href"] == PANEL]
    check(len(boots) == 4, "panel loads: %d (want the first and three bounces)" % len(boots))
    check(boots[-1]["t"] - boots[1]["t"] < 15000, "the bounces took longer than 15 s")
    check(len(requests("/")) == 4, "root visits: %d" % len(requests("/")))
    check(stayed["href"] == "https://app.lumox.example/", "stayed on %r" % stayed["href"])
    rec = __import__("json").loads(stayed["record"])
    check(list(rec) == ["n", "t"] and rec["n"] == 3, "bounce record: %r" % stayed["record"])
    check(len(reports("root-stayed")) == 1, "more than one stay")
print("ok")
