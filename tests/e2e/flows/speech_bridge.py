"""The page bridge turns the panel's speech messages into speech commands: a ping gets a pong,
a speak message reaches the stand-in spd-say (after a cancel run) with the expected argv, and a
stop message cancels."""
from lxe2e import Shell, check, scenario, tool_runs, wait_for, wait_report

scenario(r"""
(async function () {
  var pongs = 0;
  window.addEventListener('message', function (e) {
    if (e.data && e.data.type === 'lumox.tts.pong') pongs++;
  });
  window.postMessage({type: 'lumox.tts.ping'}, '*');
  for (var i = 0; i < 100 && pongs === 0; i++) await lxSleep(20);
  // Spoken as text even though it starts with a hyphen; cut to 400 characters.
  window.postMessage({type: 'lumox.tts.speak', text: '  -سلام world  ', lang: 'en-US', rate: 1.5}, '*');
  window.postMessage({type: 'lumox.tts.speak', text: 'x'.repeat(500)}, '*');
  window.postMessage({type: 'lumox.tts.speak', text: '   '}, '*');
  await lxSleep(300);
  window.postMessage({type: 'lumox.tts.stop'}, '*');
  await lxSleep(300);
  lxReport('speech', {pongs: pongs});
})();
""")

with Shell(env={"LUMOX_SHARED_SIGNIN": "0"}, name="speech") as shell:
    got = wait_report("speech")[0]
    check(got["pongs"] == 1, "pongs: %r" % got["pongs"])
    runs = wait_for("four spd-say runs", lambda: (lambda r: r if len(r) >= 5 else None)(tool_runs("spd-say")))
    # speak: cancel, then the speak run; the blank message starts nothing; stop: one cancel.
    want = [["-C"], ["-r", "50", "-l", "en", "--", "-سلام world"],
            ["-C"], ["-r", "0", "-l", "fa", "--", "x" * 400],
            ["-C"]]
    check(runs == want, "spd-say runs:\n%r\nwant\n%r" % (runs, want))
print("ok")
