"""Helpers for end-to-end scenarios, which run inside tools/sandbox and tools/test-env.

The scenario talks to the stand-in platform at https://app.lumox.example (its control
endpoints), starts the real shell binary, and reads what the test panel reported.
"""
import hashlib
import json
import os
import shutil
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.request

PLATFORM = "https://app.lumox.example"
PANEL = PLATFORM + "/app/task-league?standalone=1&sv=1.0.0.2"
# Behind the sandbox's latency proxy the control calls go to the server directly, so that they
# neither wait on the link nor show among the programs' connections.
CONTROL = PLATFORM + (":" + os.environ["LX_PLATFORM_CONTROL_PORT"] if os.environ.get("LX_PLATFORM_CONTROL_PORT") else "")
_ctx = ssl.create_default_context(cafile=os.environ.get("LX_TEST_CA"))


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    # What the shells said tells why; a shell outside a `with` would take it along otherwise.
    for shell in Shell.started:
        shell.tell_stderr()
    # A shell that hangs shows where, when a debugger is at hand.
    if shutil.which("gdb"):
        for shell in Shell.started:
            if shell.proc.poll() is None:
                shell.tell_stacks()
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def platform(path, body=None, method=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(CONTROL + path, data=data, method=method or ("POST" if data else "GET"),
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, context=_ctx, timeout=10) as reply:
        text = reply.read().decode()
        return json.loads(text) if text else None


def script(path, **reply):
    platform("/__control/script", dict(path=path, **reply))


def scenario(js):
    """Places the scenario script that the test panel loads."""
    script("/e2e/scenario.js", status=200, body=js, headers={"Content-Type": "text/javascript"})


def reports(kind=None):
    got = platform("/__control/reports") or []
    return [r for r in got if kind is None or r.get("kind") == kind]


def requests(path=None):
    got = platform("/__control/requests") or []
    return [r for r in got if path is None or r.get("path") == path]


def reset():
    """Forgets the stand-in's scripts, requests and reports."""
    platform("/__control/reset", {})


def page(path, html):
    """Serves an HTML page at path (any host of the platform)."""
    script(path, status=200, body=html, headers={"Content-Type": "text/html; charset=utf-8",
                                                 "Cache-Control": "no-store"})


def scenario_steps(*steps):
    """Each later load of the test panel gets the next script; loads after the last get none."""
    platform("/__control/script", [dict(path="/e2e/scenario.js", status=200, body=js, times=1,
                                        headers={"Content-Type": "text/javascript"}) for js in steps])


def release(name, once=False):
    """Lets a page waiting in lxBarrier(name) go on; with once, only the first page that asks."""
    script("/e2e/barrier/" + name, status=200, body="go", headers={"Cache-Control": "no-store"},
           times=1 if once else None)


def wait_for(what, probe, timeout=20.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(interval)
    fail("timed out after %.0f s waiting for %s" % (timeout, what))


def wait_report(kind, timeout=20.0, count=1):
    return wait_for("%d report(s) %r" % (count, kind),
                    lambda: (lambda r: r if len(r) >= count else None)(reports(kind)), timeout)


def binary():
    return os.environ["LX_SHELL_BINARY"]


# --- shared sign-in state, seen from outside the shell -------------------------------------------

VAULT_ATTRS = ["service", "example.lumox.desktop.signin", "username", "shared",
               "target", "default", "application", "lumox-shared-signin"]


def store_record(text):
    """Stores text as the shared record's secret, as another desktop shell of the user would."""
    r = subprocess.run(["secret-tool", "store", "--label=lumox shared sign-in", *VAULT_ATTRS],
                       input=text.encode(), capture_output=True, timeout=10)
    check(r.returncode == 0, "secret-tool store failed: %s" % r.stderr.decode(errors="replace"))


def read_record():
    """The stored record's text, or None when there is none."""
    r = subprocess.run(["secret-tool", "lookup", *VAULT_ATTRS], capture_output=True, timeout=10)
    return r.stdout.decode() if r.returncode == 0 and r.stdout else None


def clear_record():
    subprocess.run(["secret-tool", "clear", *VAULT_ATTRS], capture_output=True, timeout=10)


def record_json(user_id="u1", refresh_token="stored-refresh-token-0001", updated_at=1):
    return json.dumps({"v": 1, "user_id": user_id, "refresh_token": refresh_token,
                       "updated_at": updated_at}, separators=(",", ":"))


def valid_record(text):
    """The parsed record when text is a well-formed shared record, else None."""
    try:
        rec = json.loads(text)
    except (TypeError, ValueError):
        return None
    ok = (isinstance(rec, dict) and rec.get("v") == 1 and isinstance(rec.get("user_id"), str)
          and 1 <= len(rec["user_id"]) <= 64 and isinstance(rec.get("refresh_token"), str)
          and 16 <= len(rec["refresh_token"]) <= 4096 and isinstance(rec.get("updated_at"), int))
    return rec if ok else None


def shared_dir(env=None):
    """The shared sign-in directory the shell uses with this environment."""
    env = os.environ if env is None else env
    if env.get("LUMOX_SIGNIN_DIR"):
        return env["LUMOX_SIGNIN_DIR"]
    base = env.get("XDG_RUNTIME_DIR") or env.get("TMPDIR") or "/tmp"
    h = 0x84222325
    for b in env.get("HOME", "").encode():
        h = ((h ^ b) * 0x1b3) & 0xFFFFFFFF
    return os.path.join(base, "lumox-signin-%08x" % h)


def cli(*args, env=None, timeout=30):
    """Runs the shell binary in a command-line mode: (exit status, stdout, stderr)."""
    full_env = dict(os.environ)
    full_env.update(env or {})
    r = subprocess.run([binary(), *args], env=full_env, capture_output=True, timeout=timeout)
    return r.returncode, r.stdout.decode(errors="replace"), r.stderr.decode(errors="replace")


def tool_runs(tool):
    """The recorded argv lists of a stand-in tool (spd-say, xdg-open), oldest first."""
    path = os.path.join(os.environ.get("LX_TEST_RECORD_DIR", "/tmp"), tool + ".log")
    if not os.path.exists(path):
        return []
    runs, current = [], []
    with open(path, encoding="utf-8", errors="replace") as f:
        for line in f.read().split("\n"):
            if line == "--end--":
                runs.append(current)
                current = []
            elif line or current:
                current.append(line)
    return runs


def request_cookie(req, name):
    """The value of cookie name in a recorded request, or None."""
    for k, v in req.get("headers", []):
        if k.lower() == "cookie":
            for part in v.split(";"):
                key, _, value = part.strip().partition("=")
                if key == name:
                    return value
    return None


def sha256_file(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


class Shell:
    """One running shell process; its output goes to files that the test can read."""

    started = []  # every shell of this scenario, for the failure report

    def __init__(self, *args, env=None, name="shell"):
        self.name = name
        self.told = False
        base = os.environ.get("LX_TEST_ENV_DIR", "/tmp")
        self.out_path = os.path.join(base, name + ".out")
        self.err_path = os.path.join(base, name + ".err")
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.started = time.monotonic()
        self.proc = subprocess.Popen([binary(), *args], env=full_env,
                                     stdout=open(self.out_path, "wb"), stderr=open(self.err_path, "wb"))
        self.exited_at = None
        self._waiter = threading.Thread(target=self._watch_exit, daemon=True)
        self._waiter.start()
        Shell.started.append(self)

    def _watch_exit(self):
        self.proc.wait()
        self.exited_at = time.time()

    @property
    def pid(self):
        return self.proc.pid

    def tree(self):
        """This shell's process and all of its descendants (the web and network processes)."""
        return process_tree(self.proc.pid)

    def stderr(self):
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def stdout(self):
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait(self, timeout):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def kill(self):
        """SIGKILL to the shell process alone, as a crash would end it."""
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            if self.wait(5) is None:
                self.proc.kill()
                self.proc.wait()

    def __enter__(self):
        return self

    def tell_stderr(self):
        """Writes this shell's standard error to the test's, once."""
        if not self.told:
            self.told = True
            code = self.proc.poll()
            state = "still running" if code is None else "exit status %d" % code
            sys.stderr.write("--- %s stderr (%s) ---\n%s\n" % (self.name, state, self.stderr()))

    def tell_stacks(self):
        """Writes where each thread of this shell's process is, and of the shells it started, from gdb."""
        for pid in self.tree():
            try:
                if os.path.basename(os.readlink("/proc/%d/exe" % pid)) != os.path.basename(binary()):
                    continue
                r = subprocess.run(["gdb", "-p", str(pid), "-batch", "-ex", "set print frame-arguments none",
                                    "-ex", "thread apply all bt 16"], capture_output=True, text=True, timeout=60)
                out = "\n".join(l for l in r.stdout.splitlines() if not l.startswith(("[New LWP", "[Thread debugging")))
            except (OSError, subprocess.TimeoutExpired) as e:
                out = "gdb failed: %s" % e
            sys.stderr.write("--- %s threads (pid %d) ---\n%s\n" % (self.name, pid, out))

    def __exit__(self, *exc):
        self.stop()
        if exc[0] is not None:
            self.tell_stderr()


def process_tree(root):
    """root and its descendants, from /proc (parents before children)."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(ppid, []).append(int(entry))
    out, todo = [], [root]
    while todo:
        pid = todo.pop(0)
        out.append(pid)
        todo.extend(sorted(children.get(pid, [])))
    return out


def shells_running(marker):
    """Pids of shell processes whose command line holds marker (e.g. a second process's address).

    Only processes of this scenario's own network namespace count: the same scenario may run at
    the same moment in another sandbox (X11 and Wayland variants), and its shells are not ours."""
    own_net = os.readlink("/proc/self/ns/net")
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
            if os.readlink("/proc/%s/ns/net" % entry) != own_net:
                continue
        except OSError:
            continue
        if argv and os.path.basename(argv[0].decode(errors="replace")) == os.path.basename(binary()) \
                and any(marker.encode() in a for a in argv[1:]):
            found.append(int(entry))
    return found


def screenshot(path):
    """The whole X screen as a PNG (ImageMagick's import)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    r = subprocess.run(["import", "-window", "root", path], capture_output=True, timeout=30)
    check(r.returncode == 0 and os.path.getsize(path) > 0, "import failed: %s" % r.stderr.decode(errors="replace"))


def x_windows():
    """Top-level client windows as the window manager lists them: [(id, title, state atoms)]."""
    env = dict(os.environ, LC_ALL="C.UTF-8")
    out = subprocess.run(["xprop", "-root", "_NET_CLIENT_LIST"], capture_output=True, text=True, env=env).stdout
    ids = [w.strip() for w in out.split("#", 1)[-1].split(",") if w.strip().startswith("0x")]
    result = []
    for wid in ids:
        props = subprocess.run(["xprop", "-id", wid, "_NET_WM_NAME", "_NET_WM_STATE"],
                               capture_output=True, text=True, env=env).stdout
        title, state = "", ""
        for line in props.splitlines():
            if line.startswith("_NET_WM_NAME"):
                title = line.split("=", 1)[1].strip().strip('"') if "=" in line else ""
            elif line.startswith("_NET_WM_STATE"):
                state = line.split("=", 1)[1].strip() if "=" in line else ""
        result.append((wid, title, state))
    return result


def close_x_window(wid):
    """Asks an X window to close, as the window manager's close button does (WM_DELETE_WINDOW)."""
    import ctypes

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class XEvent(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x = ctypes.CDLL("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    check(display, "cannot open the X display")
    window = int(wid, 16) if isinstance(wid, str) else wid
    event = XEvent()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    event.xclient.data[1] = 0  # CurrentTime
    x.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x.XFlush(display)
    x.XCloseDisplay(display)
