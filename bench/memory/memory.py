#!/usr/bin/env python3
"""Memory: total PSS of every process of each program (the sum of Pss over
/proc/<pid>/smaps_rollup of its process tree) 2 s after the test panel's load event, for the
shell, the bare WebKitGTK window and Chromium in app mode; alternating runs, fresh HOME each,
medians.

    memory.py [runs]        (inside the sandbox and test environment; see bench/run-all)
"""
import collections
import sys
import time

import lxe2e
import programs
from programs import Run, available, median, pss_kib

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 3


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
        return pss_kib(pids), per
    finally:
        run.stop()


def main():
    lxe2e.clear_record()
    kinds = [k for k in ("shell", "bare", "chromium") if available(k)]
    programs.install_page()
    totals = {k: [] for k in kinds}
    parts = {}
    for i in range(RUNS):
        for kind in kinds if i % 2 == 0 else reversed(kinds):
            total, per = one(kind, "mem-%s-%d" % (kind, i))
            totals[kind].append(total)
            parts[kind] = per
    print("memory, total PSS 2 s after the page loaded, medians of %d runs (MiB):" % RUNS)
    for kind in kinds:
        top = ", ".join("%s %.0f" % (name, kib / 1024) for name, kib in parts[kind].most_common())
        print("  %-10s %8.1f   (last run: %s)" % (kind, median(totals[kind]) / 1024, top))
    if "bare" in kinds:
        print("  shell / bare window: %.3f   (target <= 1.05)" % (median(totals["shell"]) / median(totals["bare"])))
    if "chromium" in kinds:
        print("  shell / chromium:    %.3f   (target <= 0.80)" % (median(totals["shell"]) / median(totals["chromium"])))


if __name__ == "__main__":
    main()
