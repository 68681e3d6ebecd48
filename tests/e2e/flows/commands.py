"""Every page command once from the panel in `main` with its success reply, and their failure
texts: argument errors, own-page refusals (a sub-host page in `main`), ACL refusals from a
`lumox-game` window and from a foreign origin (the bare platform domain, which no pattern admits).

The panel is loaded four times; each load runs the next step:
  1. the commands and their failures, the opened window and the second process, then a visit to
     the sub-host page and the foreign page, which send the window back to the panel;
  2. sign out everywhere, after which this shell's own watch reloads the start address (the
     replies race that reload);
  3. the state there, then sign out here, which loads the built-in panel address;
  4. the installer download, after which the shell exits.
"""
import json
import os
import signal

from lxe2e import (PANEL, Shell, check, fail, page, release, reports, requests, scenario_steps,
                   shells_running, tool_runs, wait_for, wait_report, read_record)

GAME_URL = "https://app.lumox.example/e2e/game.html"
SECOND_URL = "https://app.lumox.example/e2e/second.html?proc=2"
OTHER_URL = "https://other.lumox.example/e2e/other.html"
FOREIGN_URL = "https://lumox.example/e2e/foreign.html"

# A small page script that runs calls and reports them; used by the non-panel pages.
PAGE_HELPERS = r"""
<script>
function report(kind, data) {
  return fetch('/__report', {method: 'POST', headers: {'Content-Type': 'application/json'},
    body: JSON.stringify(Object.assign({kind: kind, href: location.href, t: Date.now()}, data))})
    .catch(function () {});
}
function call(cmd, args) {
  if (!window.__LX_SHELL__) return Promise.resolve({ok: false, error: 'no page API', type: 'none'});
  return window.__LX_SHELL__.core.invoke(cmd, args || {}).then(
    function (value) { return {ok: true, value: value}; },
    function (error) { return {ok: false, error: error, type: typeof error}; });
}
function pingBridge(ms) {
  return new Promise(function (resolve) {
    var done = false;
    window.addEventListener('message', function (e) {
      if (e.data && e.data.type === 'lumox.tts.pong' && !done) { done = true; resolve(true); }
    });
    window.postMessage({type: 'lumox.tts.ping'}, '*');
    setTimeout(function () { if (!done) { done = true; resolve(false); } }, ms);
  });
}
</script>
"""

GAME_PAGE = PAGE_HELPERS + r"""
<script>
(async function () {
  var r = {};
  r.ready = await call('lumox_app_ready');
  r.tts = await call('tts_available');
  r.title = await call('plugin:window|title');
  r.pong = await pingBridge(1500);
  report('game', {results: r, panel_url: window.__LX_PANEL_URL, desktop: window.__LUMOX_DESKTOP__ === true});
})();
</script><h1>game</h1>
"""

SECOND_PAGE = PAGE_HELPERS + r"""
<script>
(async function () {
  report('second', {ready: await call('lumox_app_ready'), panel_url: window.__LX_PANEL_URL});
})();
</script><h1>second process</h1>
"""

OTHER_PAGE = PAGE_HELPERS + r"""
<script>
(async function () {
  var r = {};
  r.ready = await call('lumox_app_ready');
  r.gate = await call('lumox_gate_open');
  r.state = await call('lumox_signin_state');
  r.tts = await call('tts_available');
  await report('other', {results: r});
  location.href = '%s';
})();
</script><h1>other</h1>
""" % FOREIGN_URL

FOREIGN_PAGE = PAGE_HELPERS + r"""
<script>
(async function () {
  var r = {};
  r.ready = await call('lumox_app_ready');
  r.tts = await call('tts_available');
  r.title = await call('plugin:window|title');
  r.forget = await call('lumox_signin_forget');
  await report('foreign', {results: r});
  location.href = '%s';
})();
</script><h1>foreign</h1>
""" % PANEL

STEP_COMMANDS = r"""
(async function () {
  var r = {};
  async function c(name, cmd, args) { r[name] = await lxCall(cmd, args); }
  // Failures first where they would disturb later successes.
  await c('install_none', 'lumox_update_install');
  await c('chunk_none', 'lumox_update_chunk', {data: 'aGk='});
  await c('tts_available', 'tts_available');
  await c('tts_speak', 'tts_speak', {text: 'hello', lang: 'en-US', rate: 1});
  await c('tts_stop', 'tts_stop');
  await c('gate_open', 'lumox_gate_open');
  await c('gate_show', 'lumox_gate_show');
  await c('app_ready', 'lumox_app_ready');
  await c('ctl_size', 'lumox_window_ctl', {op: 'size', width: 900, height: 700});
  await c('ctl_front', 'lumox_window_ctl', {op: 'front'});
  await c('ctl_maximize', 'lumox_window_ctl', {op: 'maximize'});
  await c('update_begin', 'lumox_update_begin', {filename: 'C:\\Downloads\\lumox setup.deb', total: 4});
  await c('update_chunk1', 'lumox_update_chunk', {data: 'aGk='});
  await c('update_chunk2', 'lumox_update_chunk', {data: 'aG k=\n'});
  await c('state_before', 'lumox_signin_state');
  await c('mint', 'lumox_signin_mint', {access: 'page-access-token-1'});
  await c('state_after', 'lumox_signin_state');
  await c('share', 'lumox_signin_share', {ticket: 'page-ticket-000000001'});
  await c('title', 'plugin:window|title');
  await c('open_window', 'lumox_open_window', {url: '%(game)s', width: 600, height: 400});
  await c('open_app_window', 'lumox_open_app_window', {url: '%(second)s'});
  // Failure texts.
  await c('speak_noargs', 'tts_speak', {});
  await c('speak_badrate', 'tts_speak', {text: 'x', rate: 'fast'});
  await c('wrong_case', 'tts_Stop');
  await c('quon', 'quon_devtools');
  await c('core_refused', 'plugin:window|close');
  await c('tray', 'plugin:tray|new');
  await c('ctl_unknown', 'lumox_window_ctl', {op: 'Size'});
  await c('open_http', 'lumox_open_window', {url: 'http://app.lumox.example/x'});
  await c('open_subhost', 'lumox_open_window', {url: 'https://other.lumox.example/x'});
  await c('app_bad', 'lumox_open_app_window', {url: 'not a url'});
  await c('begin_txt', 'lumox_update_begin', {filename: 'notes.txt'});
  await c('begin_negative', 'lumox_update_begin', {filename: 'a.deb', total: -1});
  await c('chunk_bad', 'lumox_update_chunk', {data: 'a-b'});
  await c('mint_blank', 'lumox_signin_mint', {access: ' \t '});
  await c('share_blank', 'lumox_signin_share', {ticket: ''});
  await lxReport('commands', {results: r});
  if (await lxBarrier('visit')) location.href = '%(other)s';
})();
""" % {"game": GAME_URL, "second": SECOND_URL, "other": OTHER_URL}

STEP_FORGET = r"""
(async function () {
  var r = {};
  r.state = await lxCall('lumox_signin_state');
  await lxReport('forget-called', {results: {state: r.state}});
  // The watch reloads this page within its interval of the sign-out, maybe before these
  // replies: they are reported when they get through.
  r.forget = await lxCall('lumox_signin_forget');
  r.state_after = await lxCall('lumox_signin_state');
  lxReport('forget', {results: r});
})();
"""

STEP_FORGET_HERE = r"""
(async function () {
  // The page the watch loaded after the sign-out everywhere.
  await lxReport('forget-here-called', {state: await lxCall('lumox_signin_state')});
  // The reply races the reload that the command asks for; it is reported when it gets through.
  lxReport('forget-here', {results: {forget_here: await lxCall('lumox_signin_forget_here')}});
})();
"""

STEP_INSTALL = r"""
(async function () {
  var r = await lxCall('lumox_update_install');
  lxReport('install', {result: r});
})();
"""


def expect(results, name, ok, value=None, error=None):
    got = results.get(name)
    check(got is not None, "no result for %s" % name)
    if ok:
        check(got.get("ok") is True, "%s: want success, got %r" % (name, got))
        check(got.get("value") == value, "%s: want %r, got %r" % (name, value, got.get("value")))
    else:
        check(got.get("ok") is False and got.get("type") == "string",
              "%s: want a rejection with a plain string, got %r" % (name, got))
        check(got.get("error") == error, "%s: want %r, got %r" % (name, error, got.get("error")))


page("/e2e/game.html", GAME_PAGE)
page("/e2e/second.html", SECOND_PAGE)
page("/e2e/other.html", OTHER_PAGE)
page("/e2e/foreign.html", FOREIGN_PAGE)
scenario_steps(STEP_COMMANDS, STEP_FORGET, STEP_FORGET_HERE, STEP_INSTALL)

tmpdir = os.environ["TMPDIR"]
installer = os.path.join(tmpdir, "lumox-update", "lumoxsetup.deb")

with Shell(env={"LANG": "en_US.UTF-8", "LC_ALL": ""}, name="commands") as shell:
    res = wait_report("commands", timeout=40)[0]["results"]

    for name in ("tts_stop", "tts_speak", "gate_open", "gate_show", "app_ready", "ctl_size",
                 "ctl_front", "ctl_maximize", "open_window", "open_app_window"):
        expect(res, name, True, None)
    expect(res, "tts_available", True, True)
    expect(res, "update_begin", True, installer)
    expect(res, "update_chunk1", True, 2)
    expect(res, "update_chunk2", True, 4)
    expect(res, "state_before", True, {"signed_in": False})
    expect(res, "mint", True, True)
    expect(res, "state_after", True, {"signed_in": True})
    expect(res, "share", True, True)
    expect(res, "title", True, "Task League")

    expect(res, "install_none", False, error="no download in progress")
    expect(res, "chunk_none", False, error="no download in progress")
    expect(res, "speak_noargs", False,
           error="invalid args `text` for command `tts_speak`: command tts_speak missing required key text")
    got = res["speak_badrate"]
    check(not got["ok"] and got["error"].startswith("invalid args `rate` for command `tts_speak`: "),
          "speak_badrate: %r" % got)
    # No key of the grant table matches another case, so the admission check refuses it first.
    expect(res, "wrong_case", False, error="Command tts_Stop not allowed by ACL")
    expect(res, "quon", False, error="Command quon_devtools not found")
    expect(res, "core_refused", False, error="Command plugin:window|close not allowed by ACL")
    expect(res, "tray", False, error="plugin tray not found")
    expect(res, "ctl_unknown", False, error="lumox_window_ctl: unknown op")
    expect(res, "open_http", False, error="lumox_open_window: foreign host refused")
    expect(res, "open_subhost", False, error="lumox_open_window: foreign host refused")
    expect(res, "app_bad", False, error="bad address")
    expect(res, "begin_txt", False, error="unsupported installer kind")
    got = res["begin_negative"]
    check(not got["ok"] and got["error"].startswith("invalid args `total` for command `lumox_update_begin`: "),
          "begin_negative: %r" % got)
    expect(res, "chunk_bad", False, error="bad base64")
    expect(res, "mint_blank", False, error="bad-token")
    expect(res, "share_blank", False, error="bad-ticket")

    # Speech reached the stand-in: the lookup found it, a cancel ran before the speak run.
    runs = tool_runs("spd-say")
    check(["-r", "0", "-l", "en", "--", "hello"] in runs, "spd-say runs: %r" % runs)
    check(runs.count(["-C"]) >= 2, "no cancel runs: %r" % runs)

    # The sign-in commands talked to the platform: the page's token went out untrimmed as a
    # bearer, and the share exchanged the page's ticket.
    tickets = requests("/api/sso/ticket")
    check(any(["Authorization", "Bearer page-access-token-1"] in t["headers"] for t in tickets),
          "no ticket call with the page's token")
    sessions = [json.loads(r["body"]) for r in requests("/api/sso/client-session")]
    check({"ticket": "page-ticket-000000001"} in sessions, "no exchange of the page's ticket: %r" % sessions)
    check(read_record() is not None, "no record stored after share")

    # The opened window: labelled lumox-game, so the table refuses every call, and the bridge's
    # ping goes unanswered; it still got the bridge and the built-in panel address.
    game = wait_report("game")[0]
    g = game["results"]
    check(g["ready"] == {"ok": False, "error": "Command lumox_app_ready not allowed by ACL", "type": "string"},
          "game ready: %r" % g["ready"])
    check(g["tts"]["error"] == "Command tts_available not allowed by ACL", "game tts: %r" % g["tts"])
    check(g["title"]["error"] == "Command plugin:window|title not allowed by ACL", "game title: %r" % g["title"])
    check(g["pong"] is False, "the game window's bridge answered a ping")
    check(game["panel_url"] == PANEL and game["desktop"], "game globals: %r" % game)

    # The second process opened its own main window on the given address, which is its own page.
    second = wait_report("second", timeout=30)[0]
    check(second["href"] == SECOND_URL and second["panel_url"] == SECOND_URL, "second: %r" % second)
    check(second["ready"] == {"ok": True, "value": None}, "second ready: %r" % second["ready"])
    for pid in shells_running(SECOND_URL):
        os.kill(pid, signal.SIGTERM)
    wait_for("the second process to end", lambda: not shells_running(SECOND_URL), timeout=10)

    release("visit")
    other = wait_report("other")[0]["results"]
    check(other["ready"]["error"] == "ready: not the application's own page", "other ready: %r" % other)
    check(other["gate"]["error"] == "gate: not the application's own page", "other gate: %r" % other)
    check(other["state"]["error"] == "no", "other state: %r" % other)
    check(other["tts"] == {"ok": True, "value": True}, "other tts: %r" % other)

    foreign = wait_report("foreign")[0]["results"]
    for key, cmd in (("ready", "lumox_app_ready"), ("tts", "tts_available"),
                     ("title", "plugin:window|title"), ("forget", "lumox_signin_forget")):
        check(foreign[key] == {"ok": False, "error": "Command %s not allowed by ACL" % cmd, "type": "string"},
              "foreign %s: %r" % (key, foreign[key]))
    check(read_record() is not None, "a refused forget removed the record")

    # Back on the panel: sign out everywhere; this shell's watch then reloads the start address.
    called = wait_report("forget-called")[0]
    check(called["results"]["state"] == {"ok": True, "value": {"signed_in": True}}, "forget state: %r" % called)
    # The step's own boot came before its sign-out; one after it is the watch's reload.
    wait_for("the panel loaded again after the sign-out",
             lambda: [b for b in reports("boot") if b["t"] > called["t"]], timeout=20)
    check("[lumox-signin] signed out elsewhere: clearing this app's cookies and showing the sign-in wall"
          in shell.stderr(), "the watch did not act on the sign-out")
    here_called = wait_report("forget-here-called")[0]
    check(here_called["state"] == {"ok": True, "value": {"signed_in": False}}, "after forget: %r" % here_called)
    for forget in (f["results"] for f in reports("forget")):
        check(forget["forget"] == {"ok": True, "value": True}, "forget: %r" % forget)
        check(forget["state_after"] == {"ok": True, "value": {"signed_in": False}}, "after forget: %r" % forget)
    check(read_record() is None, "the record is still stored after sign-out")
    logout = [json.loads(r["body"]) for r in requests("/api/auth/logout")]
    check(len(logout) == 1 and logout[0]["everywhere"] is True and logout[0]["refreshToken"],
          "logout calls: %r" % logout)

    install = wait_report("install")[0]["result"]
    for here in reports("forget-here"):
        check(here["results"]["forget_here"] == {"ok": True, "value": False}, "forget here: %r" % here)
    # Sign-out here loaded the built-in panel address with its browsing data cleared.
    last_panel = [r for r in requests("/app/task-league")][-1]
    check(last_panel["query"] == "standalone=1&sv=1.0.0.2", "last panel load: %r" % last_panel["query"])
    check(install == {"ok": True, "value": installer}, "install: %r" % install)
    check(shell.wait(10) == 0, "the shell did not exit with 0 after the install")
    check([installer] in tool_runs("xdg-open"), "xdg-open runs: %r" % tool_runs("xdg-open"))
    with open(installer, "rb") as f:
        check(f.read() == b"hihi", "installer bytes differ")
    err = shell.stderr()
    for line in ("[lumox-signin] start: own sign-in (no-record)", "[lumox-signin] mint: shared record written",
                 "[lumox-signin] adopt: shared record written", "[lumox-signin] forget: record removed",
                 "[lumox-signin] forget: no record", "[lumox-signin] forget: this app clears its cookies now"):
        check(line in err, "missing log line %r in:\n%s" % (line, err))
    check("page-access-token-1" not in err and "page-ticket" not in err, "a token reached the log")
print("ok")
