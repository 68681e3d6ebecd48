#!/usr/bin/env python3
"""Idle: CPU time (utime + stime from /proc/<pid>/stat, summed over the process tree) that the
shell uses over 60 s with the test panel loaded and the sign-out watch on (shared sign-in as
shipped), as a share of one core; beside it the bare WebKitGTK window over the same time.

    idle.py [seconds]       (inside the sandbox and test environment; see bench/run-all)
"""
import sys
import time

import lxe2e
import programs
from programs import Run, available, cpu_seconds

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def idle(kind):
    run = Run(kind, "idle-" + kind)
    try:
        run.report()
        time.sleep(2.0)  # let the load's own work settle
        pids = run.pids()
        before = {p: cpu_seconds([p]) for p in pids}
        t0 = time.monotonic()
        time.sleep(SECONDS)
        pids_after = run.pids()
        # Processes that appeared meanwhile count from zero; none is expected.
        after = {p: cpu_seconds([p]) for p in pids_after}
        t1 = time.monotonic()
        extra = sorted(set(pids_after) - set(pids))
        per = {}
        for p in pids_after:
            per[comm(p)] = per.get(comm(p), 0.0) + after[p] - before.get(p, 0.0)
        return sum(per.values()) / (t1 - t0), per, extra
    finally:
        run.stop()


def main():
    lxe2e.clear_record()
    programs.install_page()
    print("idle, CPU over %.0f s with the panel loaded, share of one core:" % SECONDS)
    for kind in ("shell", "bare"):
        if not available(kind):
            continue
        share, per, extra = idle(kind)
        note = "" if not extra else "  (%d processes started meanwhile)" % len(extra)
        target = "   (target <= 0.100%)" if kind == "shell" else ""
        parts = ", ".join("%s %.0f ms" % (k, v * 1000) for k, v in sorted(per.items(), key=lambda kv: -kv[1]))
        print("  %-10s %7.3f%%%s%s   [%s]" % (kind, share * 100, target, note, parts))


if __name__ == "__main__":
    main()
