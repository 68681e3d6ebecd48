"""The Secret Service absent (the shell's session bus is a dead socket): the start exchange falls
back with "no-vault", the shell still opens the panel, the page's sign-in commands answer with
their words, and the command-line modes report it."""
import os
import time

from lxe2e import PANEL, Shell, check, cli, scenario, wait_report

dead = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(os.environ["TMPDIR"], "no-bus")}
scenario(r"""
(async function () {
  var r = {};
  r.state = await lxCall('lumox_signin_state');
  r.mint = await lxCall('lumox_signin_mint', {access: 'page-access-token-2'});
  r.forget = await lxCall('lumox_signin_forget');
  r.ready = await lxCall('lumox_app_ready');
  lxReport('no-vault', {results: r});
})();
""")

with Shell(env=dict(dead, LANG="en_US.UTF-8"), name="novault") as shell:
    boot = wait_report("boot", timeout=40)[0]
    took = time.monotonic() - shell.started
    check(boot["href"] == PANEL, "boot: %r" % boot)
    check("[lumox-signin] start: own sign-in (no-vault)" in shell.stderr(), shell.stderr())
    r = wait_report("no-vault", timeout=40)[0]["results"]
    check(r["state"] == {"ok": True, "value": {"signed_in": False}}, "state: %r" % r["state"])
    check(r["mint"] == {"ok": False, "error": "no-vault", "type": "string"}, "mint: %r" % r["mint"])
    check(r["forget"] == {"ok": False, "error": "no-vault", "type": "string"}, "forget: %r" % r["forget"])
    check(r["ready"] == {"ok": True, "value": None}, "ready: %r" % r["ready"])
    check(shell.proc.poll() is None, "the shell ended")
    print("page loaded %.1f s after start" % took)

status, out, err = cli("--lumox-signin-state", env=dead)
check((status, out, err) == (0, "shared sign-in: signed out\n", ""), "state mode: %r" % ((status, out, err),))
status, out, err = cli("--lumox-signout", env=dead)
check((status, out, err) == (2, "", "shared sign-in: sign-out failed (no-vault)\n"),
      "sign-out mode: %r" % ((status, out, err),))
print("ok")
