"""The programs the start-up, memory and idle benchmarks compare, started the same way from
outside: the shell, the bare WebKitGTK window of bench/startup and Debian's Chromium in app mode,
each on the test panel of the stand-in platform with a fresh HOME per run.

Runs inside tools/sandbox and tools/test-env (bench/run-all sets that up); uses the end-to-end
harness (tests/e2e/harness) for the stand-in platform's control endpoints.
"""
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import threading
import time

import lxe2e

PANEL = lxe2e.PANEL
WEBKIT_ENV = {"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"}

# The page side: when the page's load event has fired and (where there is a page API) its first
# page call, made as soon as the panel's scripts run, has been answered, it reports both times.
BENCH_SCENARIO = r"""
(function () {
  var hasApi = !!window.__LX_SHELL__, callStart = Date.now(), call = null, load = null, sent = false;
  function done() {
    if (sent || load === null || (hasApi && call === null)) return;
    sent = true;
    var nav = performance.getEntriesByType('navigation')[0];
    lxReport('bench', {origin: performance.timeOrigin, load: load, call: call, call_start: callStart,
                       nav: nav ? nav.toJSON() : null});
  }
  if (hasApi) window.__LX_SHELL__.core.invoke('lumox_app_ready', {}).then(
      function () { call = Date.now(); done(); }, function () { call = -1; done(); });
  window.addEventListener('load', function () { load = Date.now(); done(); });
})();
"""


def build_dir():
    return os.environ["LX_BENCH_BUILD"]


def shell_binary():
    return os.path.join(build_dir(), "lumox-task-league")


def bare_binary():
    return os.path.join(build_dir(), "bench", "startup", "bench_bare_window")


def chromium_binary():
    return shutil.which("chromium")


class Home:
    """A fresh HOME with its XDG directories, removed afterwards."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="lx-bench-home.", dir=os.environ.get("TMPDIR"))
        self.env = {"HOME": self.path, "XDG_CONFIG_HOME": self.path + "/.config",
                    "XDG_DATA_HOME": self.path + "/.local/share", "XDG_CACHE_HOME": self.path + "/.cache"}
        for d in self.env.values():
            os.makedirs(d, exist_ok=True)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


def chromium_profile(home):
    """The test CA in Chromium's own NSS database under the fresh HOME."""
    nssdb = os.path.join(home.path, ".pki", "nssdb")
    os.makedirs(nssdb)
    subprocess.run(["certutil", "-N", "-d", "sql:" + nssdb, "--empty-password"], check=True,
                   capture_output=True, timeout=30)
    subprocess.run(["certutil", "-A", "-d", "sql:" + nssdb, "-n", "lumox-test-ca", "-t", "C,,",
                    "-i", os.environ["LX_TEST_CA"]], check=True, capture_output=True, timeout=30)
    return os.path.join(home.path, "chromium-profile")


def command(kind, url, home):
    if kind == "shell":
        return [shell_binary(), url], {}
    if kind == "bare":
        return [bare_binary(), url], dict(WEBKIT_ENV)
    if kind == "chromium":
        profile = chromium_profile(home)
        argv = [chromium_binary(), "--app=" + url, "--user-data-dir=" + profile, "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-gpu", "--start-maximized", "--window-size=1280,800"]
        if os.geteuid() == 0:
            argv.append("--no-sandbox")
        return argv, {}
    raise ValueError(kind)


class Run:
    """One started program: its process, its fresh HOME, and when it was started (wall clock)."""

    def __init__(self, kind, tag, extra_env=None, url=None):
        self.kind = kind
        self.url = url or (PANEL + "&bench=" + tag)
        self.home = Home()
        argv, env = command(kind, self.url, self.home)
        full = dict(os.environ)
        full.update(self.home.env)
        full.update(env)
        full.update(extra_env or {})
        self.log = open(os.path.join(self.home.path, "output.log"), "wb")
        self.started = time.time()
        self.proc = subprocess.Popen(argv, env=full, stdout=self.log, stderr=subprocess.STDOUT,
                                     start_new_session=True)

    def report(self, timeout=60):
        """The page's bench report of this run."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for r in lxe2e.reports("bench"):
                if r.get("href") == self.url:
                    return r
            if self.proc.poll() is not None:
                raise RuntimeError("%s ended early (status %s): %s" % (self.kind, self.proc.returncode,
                                                                      self.output()[-2000:]))
            time.sleep(0.02)
        raise RuntimeError("%s: no page report within %d s: %s" % (self.kind, timeout, self.output()[-2000:]))

    def output(self):
        try:
            with open(os.path.join(self.home.path, "output.log"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def pids(self):
        """Every process of this program: its process tree, and any process of the run's own
        session (helpers that double-fork away from the tree, like Chromium's crash handler)."""
        tree = set(lxe2e.process_tree(self.proc.pid))
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    with open("/proc/%s/stat" % entry) as f:
                        fields = f.read().rsplit(")", 1)[1].split()
                    if int(fields[3]) == self.proc.pid:  # session id
                        tree.add(int(entry))
                except (OSError, IndexError, ValueError):
                    pass
        return sorted(tree)

    def stop(self):
        """Ends every process of the run (by pid) and waits until they are gone."""
        pids = self.pids()
        for sig, grace in ((signal.SIGTERM, 5.0), (signal.SIGKILL, 5.0)):
            for pid in pids:
                try:
                    os.kill(pid, sig)
                except ProcessLookupError:
                    pass
            deadline = time.monotonic() + grace
            while time.monotonic() < deadline and any(alive(p) for p in pids):
                self.proc.poll()  # reaps the main process so it does not linger as a zombie
                time.sleep(0.02)
            if not any(alive(p) for p in pids):
                break
        try:
            self.proc.wait(timeout=5)
        except subprocess.TimeoutExpired:
            pass
        self.log.close()
        self.home.remove()


def alive(pid):
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def rollup_kib(pids, fields=("Pss",)):
    """The sum over pids of the named fields of /proc/<pid>/smaps_rollup, in KiB."""
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/smaps_rollup" % pid) as f:
                for line in f:
                    name = line.split(":", 1)[0]
                    if name in fields:
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def pss_kib(pids):
    return rollup_kib(pids, ("Pss",))


def uss_kib(pids):
    """Memory only these processes hold (private pages): unlike PSS, it does not depend on what
    else on the machine maps the same libraries."""
    return rollup_kib(pids, ("Private_Clean", "Private_Dirty"))


CLK_TCK = os.sysconf("SC_CLK_TCK")


def thread_cpu_ns(pid):
    """CPU time of each live thread of a process in nanoseconds ({tid: ns}), from
    /proc/PID/task/TID/schedstat (the tick counters of /proc/PID/stat only count 10 ms steps)."""
    out = {}
    try:
        tids = os.listdir("/proc/%d/task" % pid)
    except OSError:
        return out
    for tid in tids:
        try:
            with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as f:
                out[tid] = int(f.read().split()[0])
        except (OSError, IndexError, ValueError):
            pass
    return out


def cpu_ns_between(before, after):
    """CPU time used between two thread_cpu_ns snapshots of one process: by threads in both,
    and all of it by threads that started in between. Threads that ended in between are lost."""
    return sum(ns - before.get(tid, 0) for tid, ns in after.items())


def thread_ids(pid):
    try:
        return set(os.listdir("/proc/%d/task" % pid))
    except OSError:
        return set()


def cpu_seconds(pids):
    """utime + stime of the processes (their finished threads included)."""
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except (OSError, IndexError, ValueError):
            pass
    return total / CLK_TCK


class ChildWatch:
    """Polls /proc every 5 ms for the run's child processes and notes when each first appears
    (by command name): an outside probe of when the web and network processes are launched."""

    def __init__(self, run):
        self.run = run
        self.seen = {}
        self.stop_flag = False
        self.thread = threading.Thread(target=self._poll, daemon=True)
        self.thread.start()

    def _poll(self):
        while not self.stop_flag:
            now = time.time()
            for pid in lxe2e.process_tree(self.run.proc.pid)[1:]:
                try:
                    with open("/proc/%d/comm" % pid) as f:
                        comm = f.read().strip()
                except OSError:
                    continue
                self.seen.setdefault(comm, now)
            time.sleep(0.005)

    def close(self):
        self.stop_flag = True
        self.thread.join()


def median(values):
    return statistics.median(values) if values else float("nan")


def available(kind):
    if kind == "chromium":
        return chromium_binary() is not None and shutil.which("certutil") is not None
    return os.access(shell_binary() if kind == "shell" else bare_binary(), os.X_OK)


def install_page():
    lxe2e.scenario(BENCH_SCENARIO)
