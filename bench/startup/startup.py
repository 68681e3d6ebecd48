#!/usr/bin/env python3
"""Start-up: from exec to the panel page's load event, and to the first page call answered,
for the shell, the bare WebKitGTK window (the floor) and Chromium in app mode, on the same
page, alternating, fresh HOME per run; medians of several runs.

    startup.py [runs]        (inside the sandbox and test environment; see bench/run-all)
"""
import sys
import time

import programs
from programs import Run, available, median

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 11


def one(kind, tag):
    run = Run(kind, tag)
    try:
        r = run.report()
    finally:
        run.stop()
    load = r["load"] - run.started * 1000
    call = r["call"] - run.started * 1000 if r.get("call") not in (None, -1) else None
    return load, call


def main():
    kinds = [k for k in ("shell", "bare", "chromium") if available(k)]
    missing = [k for k in ("shell", "bare", "chromium") if k not in kinds]
    programs.install_page()
    # One unmeasured run of each first: page caches of the binaries and libraries are warm for all.
    for kind in kinds:
        one(kind, "warm-" + kind)
    loads = {k: [] for k in kinds}
    calls = {k: [] for k in kinds}
    for i in range(RUNS):
        for kind in kinds if i % 2 == 0 else reversed(kinds):
            load, call = one(kind, "%s-%d" % (kind, i))
            loads[kind].append(load)
            if call is not None:
                calls[kind].append(call)
            time.sleep(0.3)

    print("start-up, exec to page event, medians of %d runs (ms):" % RUNS)
    print("  %-10s %12s %18s" % ("program", "load event", "first call answered"))
    for kind in kinds:
        c = median(calls[kind]) if calls[kind] else None
        print("  %-10s %12.0f %18s" % (kind, median(loads[kind]), "%.0f" % c if c is not None else "-"))
    print("  runs (load): " + "; ".join("%s %s" % (k, " ".join("%.0f" % x for x in loads[k])) for k in kinds))
    # The machine's load drifts between rounds; the runs of one round are close in time, so the
    # median of the per-round ratios is the steadier figure.
    def paired(a, b):
        return median([x / y for x, y in zip(a, b)])
    if "bare" in kinds:
        print("  shell / bare window: load %.3f, first call %.3f; per-round median %.3f, %.3f   (target <= 1.05)"
              % (median(loads["shell"]) / median(loads["bare"]), median(calls["shell"]) / median(calls["bare"]),
                 paired(loads["shell"], loads["bare"]), paired(calls["shell"], calls["bare"])))
    if "chromium" in kinds:
        print("  shell / chromium:    load %.3f; per-round median %.3f   (target <= 0.90)"
              % (median(loads["shell"]) / median(loads["chromium"]), paired(loads["shell"], loads["chromium"])))
    for k in missing:
        print("  (%s not available: skipped)" % k)


if __name__ == "__main__":
    main()
