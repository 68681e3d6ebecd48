#!/usr/bin/env python3
"""Where start-up time goes, measured from outside: for the shell (as shipped, with shared
sign-in off, and signed in through a stored record) and the bare window, the medians of several
runs of
  - when the web process and the network process first appear (/proc polled every 5 ms),
  - when the page's navigation starts (performance.timeOrigin),
  - the first request's phases from the page's navigation timing,
  - the load event and the first page call answered,
all in ms after exec. The difference between the shell's variants is the cost of its start
exchange, which runs on the main thread before the window exists.

    breakdown.py [runs]
"""
import sys

import lxe2e
import programs
from programs import ChildWatch, Run, available, median

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 7
VARIANTS = [
    ("shell", "shell, shared sign-in on, no record (as shipped)", {}, False),
    ("shell", "shell, shared sign-in off", {"LUMOX_SHARED_SIGNIN": "0"}, False),
    ("shell", "shell, signed in (stored record: refresh, ticket, hand-off)", {}, True),
    ("bare", "bare WebKitGTK window", {}, False),
]
COLUMNS = ["web process", "network process", "navigation start", "response start", "response end",
           "DOM content loaded", "load event", "first call answered"]


def one(kind, env, signed_in, tag):
    if signed_in:
        lxe2e.store_record(lxe2e.record_json(refresh_token="bench-refresh-token-0001"))
    else:
        lxe2e.clear_record()
    run = Run(kind, tag, extra_env=env)
    watch = ChildWatch(run)
    try:
        r = run.report()
    finally:
        watch.close()
        run.stop()
    t0 = run.started * 1000
    origin = r["origin"]
    nav = r.get("nav") or {}
    row = {
        "web process": watch.seen.get("WebKitWebProces", float("nan")) * 1000 - t0,
        "network process": watch.seen.get("WebKitNetworkPr", float("nan")) * 1000 - t0,
        "navigation start": origin - t0,
        "response start": origin + nav.get("responseStart", float("nan")) - t0,
        "response end": origin + nav.get("responseEnd", float("nan")) - t0,
        "DOM content loaded": origin + nav.get("domContentLoadedEventStart", float("nan")) - t0,
        "load event": r["load"] - t0,
        "first call answered": (r["call"] - t0) if r.get("call") not in (None, -1) else float("nan"),
    }
    return row


def main():
    programs.install_page()
    variants = [v for v in VARIANTS if available(v[0])]
    rows = {v[1]: [] for v in variants}
    for n, v in enumerate(variants):
        one(v[0], v[2], v[3], "warm-%d" % n)
    for i in range(RUNS):
        for n, (kind, name, env, signed_in) in enumerate(variants):
            rows[name].append(one(kind, env, signed_in, "bd-%d-%d" % (i, n)))
    print("where start-up goes, ms after exec, medians of %d runs:" % RUNS)
    width = max(len(c) for c in COLUMNS)
    print("  %-*s " % (width, "") + " ".join("%9s" % ("v%d" % (i + 1)) for i in range(len(variants))))
    for c in COLUMNS:
        print("  %-*s " % (width, c) + " ".join("%9.0f" % median([r[c] for r in rows[v[1]]]) for v in variants))
    for i, v in enumerate(variants):
        print("  v%d = %s" % (i + 1, v[1]))
    med = {v[1]: {c: median([r[c] for r in rows[v[1]]]) for c in COLUMNS} for v in variants}
    # The web view (and so the web process) is made right after the start exchange: the launch
    # times show the exchange's cost without the web process's own start-up spread.
    on, off, signed = (med[VARIANTS[n][1]] for n in range(3))
    print("  start exchange, no record (on - off), at the web process launch:  %4.0f ms"
          % (on["web process"] - off["web process"]))
    print("  start exchange, signed in (refresh, store, ticket), same point:   %4.0f ms"
          % (signed["web process"] - off["web process"]))
    print("  signed-in start over no record at the load event (with the hand-off redirect): %4.0f ms"
          % (signed["load event"] - on["load event"]))
    if "bare" in [v[0] for v in variants]:
        bare = med[VARIANTS[3][1]]
        print("  shell (sign-in off) over the bare window at the network process launch: %4.0f ms"
              % (off["network process"] - bare["network process"]))
    lxe2e.platform("/__control/reset", {})


if __name__ == "__main__":
    main()
