#!/usr/bin/env python3
"""Start-up on a link like a user's: inside `tools/sandbox --delay-ms MS`, where every
connection to the stand-in platform passes a proxy that holds each byte MS ms each way, the
bare WebKitGTK window and the shell on a cold start (shared sign-in on, no record), the shell
signed in (a stored record: refresh, ticket, hand-off), and Chromium in app mode; alternating,
fresh HOME per run, medians. For each: exec to the panel's load event, and the connections, TLS
handshakes (resumed ones apart) and requests that passed before the panel's first byte; for the signed-in
shell also the span of its sign-in exchange, from the refresh call's connection to the ticket
reply reaching the shell.

    link.py [runs]          (bench/run-all runs it in its own sandbox with --delay-ms 20)
"""
import json
import os
import sys
import time

import lxe2e
import programs
from programs import ChildWatch, Run, available, median

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 7
EXCHANGE_PATHS = ("/api/auth/refresh", "/api/sso/ticket")
VARIANTS = [
    ("bare", "bare", False),
    ("shell", "shell cold", False),
    ("shell", "shell signed in", True),
    ("chromium", "chromium", False),
]


def proxy_log():
    opened, closed = {}, {}
    with open(os.environ["LX_PROXY_LOG"], encoding="utf-8") as f:
        for line in f:
            entry = json.loads(line)
            (closed if "closed" in entry else opened)[entry["upstream_port"]] = entry
    return opened, closed


def one(kind, signed_in, tag):
    if signed_in:
        lxe2e.store_record(lxe2e.record_json(refresh_token="bench-refresh-token-0001"))
    else:
        lxe2e.clear_record()
    run = Run(kind, tag)
    watch = ChildWatch(run)
    try:
        r = run.report()
    finally:
        watch.close()
        run.stop()
    t0 = run.started
    nav = r.get("nav") or {}
    first_byte = (r["origin"] + nav.get("responseStart", 0)) / 1000.0
    opened, closed = proxy_log()
    conns = [c for c in opened.values() if t0 <= c["accepted"] < first_byte]
    handshakes = [c for c in conns if c.get("hello_at") is not None and c["hello_at"] < first_byte]
    reqs = [q for q in lxe2e.requests() if t0 <= q["time"] < first_byte]
    row = {
        "load event": r["load"] - t0 * 1000,
        "panel first byte": first_byte * 1000 - t0 * 1000,
        "connections": len(conns),
        "TLS handshakes": len(handshakes),
        "resumed": sum(1 for c in handshakes if c.get("resumed")),
        "requests": len(reqs),
        "web process": watch.seen.get("WebKitWebProces", float("nan")) * 1000 - t0 * 1000,
        "network process": watch.seen.get("WebKitNetworkPr", float("nan")) * 1000 - t0 * 1000,
        "paths": " ".join(q["path"].rsplit("/", 1)[-1] or "/" for q in reqs),
    }
    exchange = [q for q in reqs if q["path"] in EXCHANGE_PATHS]
    if signed_in and exchange:
        ports = {q["port"] for q in exchange}
        start = min(opened[p]["accepted"] for p in ports if p in opened)
        ticket = [q for q in exchange if q["path"] == "/api/sso/ticket"]
        end = closed.get(ticket[-1]["port"], {}).get("last_to_client") if ticket else None
        row["exchange span"] = (end - start) * 1000 if end else float("nan")
        row["exchange start"] = (start - t0) * 1000
        row["exchange end"] = (end - t0) * 1000 if end else float("nan")
    return row


def main():
    delay = os.environ.get("LX_PROXY_LOG") and os.environ.get("LX_PLATFORM_CONTROL_PORT")
    if not delay:
        print("link: not behind the latency proxy (run inside tools/sandbox --delay-ms MS); skipped")
        return
    programs.install_page()
    variants = [v for v in VARIANTS if available(v[0])]
    rows = {v[1]: [] for v in variants}
    for n, (kind, name, signed_in) in enumerate(variants):
        one(kind, signed_in, "link-warm-%d" % n)
    for i in range(RUNS):
        order = variants if i % 2 == 0 else list(reversed(variants))
        for kind, name, signed_in in order:
            rows[name].append(one(kind, signed_in, "link-%d-%s" % (i, name.replace(" ", "-"))))
            time.sleep(0.3)
    lxe2e.clear_record()

    print("start-up through the latency proxy (%s ms each way), medians of %d runs (ms):"
          % (os.environ.get("LX_PROXY_DELAY_MS", "?"), RUNS))
    print("  %-16s %10s %12s %6s %5s %8s %9s %10s   %s" % (
        "program", "load event", "panel 1st B", "conns", "TLS", "resumed", "requests", "exchange",
        "requests before the first byte (last run)"))
    for kind, name, signed_in in variants:
        rs = rows[name]
        ex = median([r["exchange span"] for r in rs if "exchange span" in r]) if signed_in else None
        print("  %-16s %10.0f %12.0f %6.0f %5.0f %8.0f %9.0f %10s   %s" % (
            name, median([r["load event"] for r in rs]), median([r["panel first byte"] for r in rs]),
            median([r["connections"] for r in rs]), median([r["TLS handshakes"] for r in rs]), median([r["resumed"] for r in rs]),
            median([r["requests"] for r in rs]), "%.0f" % ex if ex is not None else "-", rs[-1]["paths"]))
    print("  ms after exec:   " + " ".join("%16s" % n for n in rows))
    for column in ("exchange start", "exchange end", "network process", "web process", "panel first byte"):
        print("  %-16s " % column + " ".join("%16s" % ("%.0f" % median([r[column] for r in rows[n] if column in r])
                                                      if any(column in r for r in rows[n]) else "-") for n in rows))
    for name in rows:
        print("  runs (load) %-16s %s" % (name, " ".join("%.0f" % r["load event"] for r in rows[name])))
    if "bare" in rows:
        bare = median([r["load event"] for r in rows["bare"]])

        def paired(name):
            return median([a["load event"] / b["load event"] for a, b in zip(rows[name], rows["bare"])])
        print("  shell cold / bare:      %.3f; per-round median %.3f   (target <= 1.03)"
              % (median([r["load event"] for r in rows["shell cold"]]) / bare, paired("shell cold")))
        print("  shell signed in / bare: %.3f; per-round median %.3f   (target <= 1.15)"
              % (median([r["load event"] for r in rows["shell signed in"]]) / bare, paired("shell signed in")))
        if "chromium" in rows:
            print("  shell cold / chromium:  %.3f   (target <= 1.0)" % (median([r["load event"] for r in rows["shell cold"]])
                                                   / median([r["load event"] for r in rows["chromium"]])))
    lxe2e.platform("/__control/reset", {})


if __name__ == "__main__":
    main()
