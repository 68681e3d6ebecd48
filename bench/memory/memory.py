#!/usr/bin/env python3
"""Memory: total PSS of every process of each program (the sum of Pss over
/proc/<pid>/smaps_rollup of its process tree) 2 s after the test panel's load event, for the
shell, the bare WebKitGTK window and Chromium in app mode; alternating runs, fresh HOME each,
medians, and the medians of each kind of process side by side. PSS splits shared library pages
among every process on the machine that maps them, so other WebKit programs running at the
same time lower it; the private (USS) figure beside it does not move with them.

Last, where the shell's processes hold more than the bare window's: PSS by mapping (a library,
the heap, thread stacks, other anonymous memory), from /proc/<pid>/smaps of the last run of
each, largest differences first.

    memory.py [runs]        (inside the sandbox and test environment; see bench/run-all)
"""
import collections
import os
import re
import sys
import time

import lxe2e
import programs
from programs import Run, available, median, pss_kib, uss_kib

RUNS = int(sys.argv[1]) if len(sys.argv) > 1 else 5
OWN = "own process"


def comm(pid):
    with open("/proc/%d/comm" % pid) as f:
        return f.read().strip()


def mapping_name(header, stacks):
    """A readable name for one smaps mapping: the file's base name, [heap], [stack], a thread
    stack (anonymous mapping right above a guard page), or anonymous memory."""
    parts = header.split(None, 5)
    name = parts[5].strip() if len(parts) > 5 else ""
    if name.startswith("/"):
        base = os.path.basename(name)
        return re.sub(r"\.so[.0-9]*$", ".so", base)
    if name:
        return name
    start = int(parts[0].split("-")[0], 16)
    return "[thread stacks]" if start in stacks else "[anonymous]"


def by_mapping(pid):
    """PSS in KiB by mapping name of one process."""
    out = collections.Counter()
    entries = []
    try:
        with open("/proc/%d/smaps" % pid) as f:
            header, pss, perms = None, 0, ""
            for line in f:
                if re.match(r"^[0-9a-f]+-[0-9a-f]+ ", line):
                    if header:
                        entries.append((header, pss, perms))
                    header, pss, perms = line, 0, line.split()[1]
                elif line.startswith("Pss:"):
                    pss = int(line.split()[1])
            if header:
                entries.append((header, pss, perms))
    except OSError:
        return out
    # A thread stack is an anonymous read-write mapping whose start is the end of a guard page
    # (an inaccessible anonymous mapping just below it).
    guards = set()
    for header, _, perms in entries:
        lo, hi = (int(x, 16) for x in header.split()[0].split("-"))
        if perms.startswith("---") and len(header.split()) == 5:
            guards.add(hi)
    for header, pss, _ in entries:
        out[mapping_name(header, guards)] += pss
    return out


def one(kind, tag, detail=False):
    run = Run(kind, tag)
    try:
        run.report()
        time.sleep(2.0)
        pids = run.pids()
        per = collections.Counter()
        maps = {}
        for pid in pids:
            try:
                name = OWN if pid == run.proc.pid else comm(pid)
            except OSError:
                continue
            per[name] += pss_kib([pid])
            if detail:
                maps.setdefault(name, collections.Counter()).update(by_mapping(pid))
        return pss_kib(pids), uss_kib(pids), per, maps
    finally:
        run.stop()


def main():
    lxe2e.clear_record()
    kinds = [k for k in ("shell", "bare", "chromium") if available(k)]
    programs.install_page()
    totals = {k: [] for k in kinds}
    private = {k: [] for k in kinds}
    parts = {k: collections.defaultdict(list) for k in kinds}
    maps = {}
    for i in range(RUNS):
        for kind in kinds if i % 2 == 0 else reversed(kinds):
            last = i == RUNS - 1
            total, uss, per, m = one(kind, "mem-%s-%d" % (kind, i), detail=last and kind in ("shell", "bare"))
            totals[kind].append(total)
            private[kind].append(uss)
            for name, kib in per.items():
                parts[kind][name].append(kib)
            if m:
                maps[kind] = m
    print("memory 2 s after the page loaded, all processes of each program, medians of %d runs (MiB):" % RUNS)
    print("  %-10s %8s %8s" % ("program", "PSS", "private"))
    for kind in kinds:
        print("  %-10s %8.1f %8.1f" % (kind, median(totals[kind]) / 1024, median(private[kind]) / 1024))
    print("  runs (PSS): " + "; ".join("%s %s" % (k, " ".join("%.0f" % (x / 1024) for x in totals[k])) for k in kinds))
    names = [OWN, "WebKitWebProces", "WebKitNetworkPr"]
    for kind in kinds:
        names += [n for n in parts[kind] if n not in names]
    print("  PSS by process, medians (MiB):  " + " ".join("%10s" % k for k in kinds))
    for name in names:
        print("    %-28s " % name + " ".join(
            "%10s" % ("%.1f" % (median(parts[k][name]) / 1024) if parts[k].get(name) else "-") for k in kinds))
    for peer, target in (("bare", "1.03"), ("chromium", "0.80")):
        if peer in kinds:
            print("  shell / %-12s PSS %.3f, private %.3f   (target <= %s)" % (
                peer + ":", median(totals["shell"]) / median(totals[peer]),
                median(private["shell"]) / median(private[peer]), target))
    if "shell" in maps and "bare" in maps:
        print("  where the shell holds more, PSS by mapping, last run (MiB, shell - bare):")
        for name in (OWN, "WebKitWebProces"):
            a, b = maps["shell"].get(name, collections.Counter()), maps["bare"].get(name, collections.Counter())
            diff = sorted(((a[k] - b[k], k) for k in set(a) | set(b)), reverse=True)
            top = ", ".join("%s %+.1f" % (k, d / 1024) for d, k in diff[:8] if d > 256)
            print("    %-16s %+.1f in all: %s" % (name, (sum(a.values()) - sum(b.values())) / 1024, top))


if __name__ == "__main__":
    main()
