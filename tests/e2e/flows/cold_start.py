"""Cold start with shared sign-in on and a stored record: the shell trades the record's refresh
token for a session and a ticket before the window exists, stores the renewed record, and the
window opens the platform's hand-off address, which signs the page in and lands on the panel."""
import json
import urllib.parse

from lxe2e import (PANEL, Shell, check, read_record, record_json, request_cookie, requests, store_record,
                   valid_record, wait_report)

OLD_TOKEN = "stored-refresh-token-0001"
store_record(record_json(user_id="u1", refresh_token=OLD_TOKEN, updated_at=1))

with Shell(env={"LANG": "en_US.UTF-8"}, name="cold") as shell:
    boot = wait_report("boot", timeout=30)[0]
    check(boot["panel_url"] == PANEL, "__LX_PANEL_URL is %r" % boot["panel_url"])
    check(boot["href"] == PANEL, "the page landed on %r" % boot["href"])

    # The order on the wire: refresh, ticket (both from the shell), then the hand-off and the panel
    # (from the web view).
    order = [r["path"] for r in requests() if r["path"] in
             ("/api/auth/refresh", "/api/sso/ticket", "/api/sso/session", "/app/task-league")]
    check(order[:4] == ["/api/auth/refresh", "/api/sso/ticket", "/api/sso/session", "/app/task-league"],
          "request order: %r" % order)
    refresh = requests("/api/auth/refresh")[0]
    check(json.loads(refresh["body"]) == {"refreshToken": OLD_TOKEN}, "refresh body")
    check(["User-Agent", "LumoxDesktop-Signin/0.1.0"] in refresh["headers"], "refresh user agent")
    ticket = requests("/api/sso/ticket")[0]
    check(json.loads(ticket["body"]) == {"panel": "quon-desktop"}, "ticket body: %r" % ticket["body"])
    check(any(k == "Authorization" and v.startswith("Bearer access-") for k, v in ticket["headers"]),
          "the ticket call carries the fresh access token")

    handoff = requests("/api/sso/session")[0]
    q = urllib.parse.parse_qs(handoff["query"])
    check(q["next"] == ["/app/task-league?standalone=1&sv=1.0.0.2"], "hand-off next: %r" % q)
    check(len(q["ticket"][0]) == 32 and q["ticket"][0].startswith("ticket-"), "hand-off ticket")
    panel = requests("/app/task-league")[0]
    check((request_cookie(panel, "lumox_session") or "").startswith("s-"),
          "the panel request after the hand-off is not signed in")

    # The renewed record replaced the old one, for the same user.
    rec = valid_record(read_record())
    check(rec is not None, "no valid record stored")
    check(rec["user_id"] == "u1" and rec["refresh_token"] != OLD_TOKEN and rec["updated_at"] > 1,
          "the record was not renewed")
    check(rec["refresh_token"].startswith("refresh-"), "the renewed record holds another token")
    err = shell.stderr()
    check("[lumox-signin] start: shared session → ticket hand-off" in err, err)
    check(OLD_TOKEN not in err and rec["refresh_token"] not in err and q["ticket"][0] not in err,
          "a token or ticket reached standard error")
print("ok")
