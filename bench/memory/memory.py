#!/usr/bin/env python3
"""Memory: total PSS of every process of each program (the sum of Pss over
/proc/<pid>/smaps_rollup of its process tree) 2 s after the test panel's load event, for the
shell, the bare WebKitGTK window and Chromium in app mode; alternating runs, fresh HOME each,
medians. PSS splits shared library pages among every process on the machine that maps them,
so other WebKit programs running at the same time lower it; the private (USS) figure beside it
does not move with them.

    memory.py [runs]        (inside the sandbox and test environment; see bench/run-all)
"""
import collections
import sys
import time

import lxe2e
import programs
from programs import Run, available, median, pss_kib, uss_kib

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 5


def one(kind, tag):
    run = Run(kind, tag)
    try:
        run.report()
        time.sleep(2.0)
        pids = run.pids()
        per = collections.Counter()
        for pid in pids:
            try:
                with open("/proc/%d/comm" % pid) as f:
                    per[f.read().strip()] += pss_kib([pid])
            except OSError:
                pass
        return pss_kib(pids), uss_kib(pids), per
    finally:
        run.stop()


def main():
    lxe2e.clear_record()
    kinds = [k for k in ("shell", "bare", "chromium") if available(k)]
    programs.install_page()
    totals = {k: [] for k in kinds}
    private = {k: [] for k in kinds}
    parts = {}
    for i in range(RUNS):
        for kind in kinds if i % 2 == 0 else reversed(kinds):
            total, uss, per = one(kind, "mem-%s-%d" % (kind, i))
            totals[kind].append(total)
            private[kind].append(uss)
            parts[kind] = per
    print("memory 2 s after the page loaded, all processes of each program, medians of %d runs (MiB):" % RUNS)
    print("  %-10s %8s %8s   PSS of the last run by process" % ("program", "PSS", "private"))
    for kind in kinds:
        top = ", ".join("%s %.0f" % (name, kib / 1024) for name, kib in parts[kind].most_common())
        print("  %-10s %8.1f %8.1f   %s" % (kind, median(totals[kind]) / 1024, median(private[kind]) / 1024, top))
    print("  runs (PSS): " + "; ".join("%s %s" % (k, " ".join("%.0f" % (x / 1024) for x in totals[k])) for k in kinds))
    for peer, target in (("bare", "1.05"), ("chromium", "0.80")):
        if peer in kinds:
            print("  shell / %-12s PSS %.3f, private %.3f   (target <= %s)" % (
                peer + ":", median(totals["shell"]) / median(totals[peer]),
                median(private["shell"]) / median(private[peer]), target))


if __name__ == "__main__":
    main()
