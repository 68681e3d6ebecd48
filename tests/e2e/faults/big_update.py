"""A 100 MiB installer sent in 1 MiB chunks while the page keeps calling other commands: the
other calls keep being answered between chunks, every byte lands in the file, and the install
hands it to xdg-open."""
import hashlib
import os

from lxe2e import Shell, check, scenario, tool_runs, wait_report

MIB = 1 << 20
CHUNKS = 100

scenario(r"""
(async function () {
  var MIB = 1 << 20, CHUNKS = %(chunks)d;
  var base = new Uint8Array(MIB + 256);
  for (var j = 0; j < base.length; j++) base[j] = j & 255;
  function b64(bytes) {
    if (bytes.toBase64) return bytes.toBase64();
    var s = '';
    for (var i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(s);
  }
  var r = {begin: await lxCall('lumox_update_begin', {filename: 'big.deb', total: CHUNKS * MIB})};
  var streaming = true, side = {answered: 0, failed: 0, worst: 0};
  async function sideCalls() {
    var cmds = ['lumox_app_ready', 'tts_available', 'lumox_signin_state', 'plugin:window|title'];
    for (var k = 0; streaming; k++) {
      var t = performance.now();
      var reply = await lxCall(cmds[k %% cmds.length]);
      side.worst = Math.max(side.worst, performance.now() - t);
      if (reply.ok) side.answered++; else side.failed++;
      await lxSleep(10);
    }
  }
  var sideDone = sideCalls();
  var t0 = performance.now(), last = null;
  for (var i = 0; i < CHUNKS; i++) {
    last = await lxCall('lumox_update_chunk', {data: b64(base.subarray(i %% 256, i %% 256 + MIB))});
    if (!last.ok) break;
  }
  r.stream_ms = performance.now() - t0;
  streaming = false;
  await sideDone;
  r.last = last;
  r.side = side;
  r.install = await lxCall('lumox_update_install');
  lxReport('big-update', r);
})();
""" % {"chunks": CHUNKS})

path = os.path.join(os.environ["TMPDIR"], "lumox-update", "big.deb")
with Shell(env={"LANG": "en_US.UTF-8"}, name="big") as shell:
    r = wait_report("big-update", timeout=150)[0]
    check(r["begin"] == {"ok": True, "value": path}, "begin: %r" % r["begin"])
    check(r["last"] == {"ok": True, "value": CHUNKS * MIB}, "last chunk: %r" % r["last"])
    side = r["side"]
    check(side["failed"] == 0, "side calls failed: %r" % side)
    check(side["answered"] >= CHUNKS // 2, "only %d side calls answered during the stream" % side["answered"])
    check(side["worst"] < 2000, "a side call waited %.0f ms" % side["worst"])
    check(r["install"] == {"ok": True, "value": path}, "install: %r" % r["install"])
    check(shell.wait(10) == 0, "the shell did not exit with 0")
    check(tool_runs("xdg-open") == [[path]], "xdg-open: %r" % tool_runs("xdg-open"))
    check(os.path.getsize(path) == CHUNKS * MIB, "size %d" % os.path.getsize(path))
    base = bytes(range(256)) * (MIB // 256 + 1)
    want = hashlib.sha256()
    for i in range(CHUNKS):
        want.update(base[i % 256:i % 256 + MIB])
    got = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(MIB), b""):
            got.update(block)
    check(got.hexdigest() == want.hexdigest(), "the installer's bytes differ")
    print("streamed 100 MiB in %.1f s; %d side calls answered, worst %.0f ms"
          % (r["stream_ms"] / 1000, side["answered"], side["worst"]))
print("ok")
