#!/usr/bin/env python3
"""Idle: CPU time that the shell uses over 60 s with the test panel loaded and the sign-out
watch on (shared sign-in as shipped), beside the bare WebKitGTK window over the same time.
CPU time is read in nanoseconds from /proc/PID/task/TID/schedstat, per process of the tree;
threads that end during the window are named, since their time is not counted.

    idle.py [seconds]       (inside the sandbox and test environment; see bench/run-all)
"""
import sys
import time

import lxe2e
import programs
from programs import Run, available, cpu_ns_between, thread_cpu_ns, thread_ids

SECONDS = float(sys.argv[1]) if len(sys.argv) > 1 else 60.0


def comm(pid):
    try:
        with open("/proc/%d/comm" % pid) as f:
            return f.read().strip()
    except OSError:
        return "?"


def thread_name(pid, tid):
    try:
        with open("/proc/%d/task/%s/comm" % (pid, tid)) as f:
            return f.read().strip()
    except OSError:
        return "?"


def idle(kind):
    run = Run(kind, "idle-" + kind)
    try:
        run.report()
        time.sleep(2.0)  # let the load's own work settle
        pids = run.pids()
        names = {p: ("own process" if p == run.proc.pid else comm(p)) for p in pids}
        threads = {p: thread_ids(p) for p in pids}
        before = {p: thread_cpu_ns(p) for p in pids}
        t0 = time.monotonic()
        time.sleep(SECONDS)
        after = {p: thread_cpu_ns(p) for p in pids}
        t1 = time.monotonic()
        extra = sorted(set(run.pids()) - set(pids))
        ended = sum(len(threads[p] - thread_ids(p)) for p in pids)
        per = {}
        for p in pids:
            per[names[p]] = per.get(names[p], 0) + cpu_ns_between(before[p], after[p])
        # The own process by thread name: WebKit's memory pressure monitor and GTK's main loop
        # run in the bare window's own process too.
        own = {}
        for tid, ns in after[run.proc.pid].items():
            name = thread_name(run.proc.pid, tid)
            own[name] = own.get(name, 0) + ns - before[run.proc.pid].get(tid, 0)
        return t1 - t0, per, extra, ended, own
    finally:
        run.stop()


def main():
    lxe2e.clear_record()
    programs.install_page()
    print("idle, CPU over %.0f s with the panel loaded (schedstat, ns resolution):" % SECONDS)
    results = {}
    for kind in ("shell", "bare"):
        if not available(kind):
            continue
        span, per, extra, ended, own = idle(kind)
        results[kind] = (span, per, own)
        share = sum(per.values()) / 1e9 / span
        notes = []
        if extra:
            notes.append("%d processes started meanwhile, not counted" % len(extra))
        if ended:
            notes.append("%d threads ended meanwhile, not counted" % ended)
        parts = ", ".join("%s %.2f ms" % (k, v / 1e6) for k, v in sorted(per.items(), key=lambda kv: -kv[1]))
        print("  %-6s %.4f%% of a core   [%s]%s" % (kind, share * 100, parts, ("  (" + "; ".join(notes) + ")") if notes else ""))
        print("         own process by thread: " + ", ".join(
            "%s %.2f ms" % (k, v / 1e6) for k, v in sorted(own.items(), key=lambda kv: -kv[1]) if v > 0))
    if "shell" in results:
        span, per, own = results["shell"]
        rate = per.get("own process", 0) / 1e6 * 60.0 / span
        monitor = own.get("PressureMonitor", 0) / 1e6 * 60.0 / span
        print("  shell's own process: %.2f ms of CPU per minute, %.2f ms without WebKit's memory pressure "
              "monitor thread   (target <= 5 ms)" % (rate, rate - monitor))
        if "bare" in results:
            bspan, bper, bown = results["bare"]
            brate = bper.get("own process", 0) / 1e6 * 60.0 / bspan
            print("  bare window's own process: %.2f ms per minute, %.2f ms without that thread"
                  % (brate, brate - bown.get("PressureMonitor", 0) / 1e6 * 60.0 / bspan))
    if "shell" in results and "bare" in results:
        shares = {k: sum(v[1].values()) / 1e9 / v[0] * 100 for k, v in results.items()}
        print("  all processes, shell - bare: %+.4f%% of a core   (target <= +0.02%%)" % (shares["shell"] - shares["bare"]))


if __name__ == "__main__":
    main()
