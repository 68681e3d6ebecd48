"""Two shells share one sign-in. B, started while A is signed in, opens signed in too; a sign-out
everywhere from A's page makes B clear its browsing data and load its start address again (the
sign-in wall) within about 1.5 s; the command-line state mode then says signed out."""
from lxe2e import (PANEL, Shell, check, cli, read_record, record_json, release, reports, request_cookie,
                   requests, scenario, store_record, wait_for, wait_report)

START_A = PANEL + "&shell=A"
START_B = PANEL + "&shell=B"

store_record(record_json(refresh_token="stored-refresh-token-0002"))
scenario(r"""
(async function () {
  var who = new URLSearchParams(location.search).get('shell');
  if (who !== 'A' || !(await lxBarrier('signout'))) return;
  var r = await lxCall('lumox_signin_forget');
  lxReport('signout', {result: r, at: Date.now()});
})();
""")


def panel_loads(who):
    return [r for r in requests("/app/task-league") if ("shell=" + who) in r["query"]]


with Shell(START_A, env={"LANG": "en_US.UTF-8"}, name="A") as a:
    wait_for("A's panel", lambda: [b for b in reports("boot") if b["href"] == START_A], timeout=30)
    check(request_cookie(panel_loads("A")[0], "lumox_session"), "A did not open signed in")
    with Shell(START_B, env={"LANG": "en_US.UTF-8"}, name="B") as b:
        wait_for("B's panel", lambda: [x for x in reports("boot") if x["href"] == START_B], timeout=30)
        check(request_cookie(panel_loads("B")[0], "lumox_session"), "B did not open signed in")
        check("[lumox-signin] start: shared session → ticket hand-off" in b.stderr(), b.stderr())
        check(read_record() is not None, "no record while both are signed in")

        release("signout", once=True)
        signout = wait_report("signout")[0]
        check(signout["result"] == {"ok": True, "value": True}, "sign-out: %r" % signout["result"])
        b_boots = lambda: [x for x in reports("boot") if x["href"] == START_B]
        wait_for("B to show the sign-in wall", lambda: len(b_boots()) >= 2, timeout=10)
        after = b_boots()[1]["t"] - signout["at"]
        # One watch pass (every 1.5 s) and a page load; a loaded machine adds to the load.
        check(after <= 4000, "B reloaded %d ms after the sign-out" % after)
        check(request_cookie(panel_loads("B")[-1], "lumox_session") is None,
              "B's reload still carried the session cookie")
        check("signed out elsewhere: clearing this app's cookies and showing the sign-in wall" in b.stderr(),
              b.stderr())
        print("B reloaded %d ms after the sign-out" % after)

check(read_record() is None, "the record survived the sign-out")
status, out, err = cli("--lumox-signin-state")
check((status, out) == (0, "shared sign-in: signed out\n"), "state mode: %r %r %r" % (status, out, err))
print("ok")
