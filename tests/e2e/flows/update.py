"""Self-update from the page: begin, eight chunks with a progress event each, install of a .deb
through the stand-in xdg-open, and the process ends with 0 about 0.9 s after the reply."""
import os

from lxe2e import Shell, check, scenario, tool_runs, wait_report

CHUNK = 1000  # bytes per chunk; eight chunks, the last one short
TOTAL = 7 * CHUNK + 500

scenario(r"""
(async function () {
  var events = [];
  await window.__LX_SHELL__.event.listen('lumox://update-progress', function (e) {
    events.push({event: e.event, payload: e.payload});
  });
  function bytes(from, n) {
    var s = '';
    for (var i = 0; i < n; i++) s += String.fromCharCode((from + i) * 7 & 255);
    return btoa(s);
  }
  var r = {replies: []};
  r.begin = await lxCall('lumox_update_begin', {filename: 'lumox-task-league_1.1.0_amd64.deb', total: %(total)d});
  for (var k = 0; k < 8; k++) {
    var n = k < 7 ? %(chunk)d : %(total)d - 7 * %(chunk)d;
    r.replies.push(await lxCall('lumox_update_chunk', {data: bytes(k * %(chunk)d, n)}));
  }
  await lxSleep(200);  // events travel separately from replies
  r.events = events;
  r.install_sent = Date.now();
  r.install = await lxCall('lumox_update_install');
  r.install_at = Date.now();
  lxReport('update', r);
})();
""" % {"total": TOTAL, "chunk": CHUNK})

path = os.path.join(os.environ["TMPDIR"], "lumox-update", "lumox-task-league_1.1.0_amd64.deb")
with Shell(env={"LUMOX_SHARED_SIGNIN": "0"}, name="update") as shell:
    r = wait_report("update")[0]
    check(r["begin"] == {"ok": True, "value": path}, "begin: %r" % r["begin"])
    sizes = [min((k + 1) * CHUNK, TOTAL) for k in range(8)]
    check([x.get("value") for x in r["replies"]] == sizes, "chunk replies: %r" % r["replies"])
    want = [{"event": "lumox://update-progress",
             "payload": {"received": s, "total": TOTAL, "percent": int(s * 100 / TOTAL + 0.5)}} for s in sizes]
    check(r["events"] == want, "progress events:\n%r\nwant\n%r" % (r["events"], want))
    check(r["install"] == {"ok": True, "value": path}, "install: %r" % r["install"])
    check(shell.wait(10) == 0, "the shell did not exit with status 0")
    # About 0.9 s after the shell started the installer, which it does before the reply leaves:
    # at least 0.9 s (less the clock's slack) after the call went out, and a loaded machine
    # stretches the other end.
    since_call = shell.exited_at - r["install_sent"] / 1000.0
    since_reply = shell.exited_at - r["install_at"] / 1000.0
    check(since_call >= 0.88 and since_reply <= 3.0,
          "the shell exited %.2f s after the install call, %.2f s after its reply" % (since_call, since_reply))
    check(tool_runs("xdg-open") == [[path]], "xdg-open runs: %r" % tool_runs("xdg-open"))
    with open(path, "rb") as f:
        check(f.read() == bytes((i * 7) & 255 for i in range(TOTAL)), "the installer's bytes differ")
print("ok")
