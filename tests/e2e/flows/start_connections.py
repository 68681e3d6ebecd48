"""What the window asks of the platform while the start exchange runs. Without a record the
exchange calls nothing, so the window loads the panel at once and asks nothing before it, and
the shell never loads libcurl. With a record, WebKit connects to the platform while the
exchange still runs, without asking it anything, and the hand-off then goes out on that
connection, on a first start and on one with the platform's session cookie already stored."""
from lxe2e import (PANEL, Shell, check, clear_record, platform, record_json, request_cookie, requests, reset,
                   script, store_record, wait_report)

PANEL_PATH = PANEL[PANEL.index("/", len("https://")):]


def start(name):
    """The requests the stand-in saw, and whether the shell had loaded libcurl by the panel's boot."""
    with Shell(name=name) as shell:
        wait_report("boot", timeout=30)
        with open("/proc/%d/maps" % shell.pid) as f:
            curl = "/libcurl" in f.read()
        return requests(), curl


# No record: the panel is the first request, and the only one before the page is up.
reset()
clear_record()
seen, curl = start("no-record")
check(not curl, "a start without a record loaded libcurl")
check([r["path"] for r in seen][:1] == ["/app/task-league"], "requests of a start without a record: %r"
      % [r["path"] for r in seen])

for run in ("first", "cookie-stored"):
    reset()
    store_record(record_json(refresh_token="stored-refresh-token-%s" % run))
    # The exchange outlasts WebKit's start and its first handshake, as on a slow link or a busy machine.
    script("/api/auth/refresh", delay=2.5, times=1,
           json={"token": "access-slow-refresh-0001", "refreshToken": "refresh-after-slow-reply-%s" % run})
    if run == "first":
        # A session cookie that outlives the shell, so that the next start has one to send.
        script("/api/sso/session", status=302, times=1,
               headers={"Location": PANEL_PATH,
                        "Set-Cookie": "lumox_session=s-kept; Path=/; Secure; HttpOnly; Max-Age=3600"})
    seen, curl = start("signed-in-" + run)
    check(curl, "%s: the exchange ran without libcurl?" % run)
    paths = [r["path"] for r in seen]
    check("/api/sso/session" in paths, "%s: no hand-off: %r" % (run, paths))
    handoff = seen[paths.index("/api/sso/session")]
    if run == "cookie-stored":
        check(request_cookie(handoff, "lumox_session") == "s-kept",
              "the stored session cookie is gone: %r" % handoff["headers"])
    before = paths[:paths.index("/api/sso/session")]
    check(before == ["/api/auth/refresh", "/api/sso/ticket"],
          "%s: the window asked the platform for something before the hand-off: %r" % (run, before))
    ticket_asked = seen[paths.index("/api/sso/ticket")]["time"]
    opened = {c["port"]: c["opened"] for c in platform("/__control/connections")}
    check(handoff["port"] in opened, "%s: the hand-off's connection is not known: %r" % (run, opened))
    check(opened[handoff["port"]] < ticket_asked,
          "%s: the hand-off went out on a connection opened %.3f s after the exchange asked for its ticket"
          % (run, opened[handoff["port"]] - ticket_asked))
print("ok")
