"""Helpers for end-to-end scenarios, which run inside tools/sandbox and tools/test-env.

The scenario talks to the stand-in platform at https://app.lumox.example (its control
endpoints), starts the real shell binary, and reads what the test panel reported.
"""
import json
import os
import signal
import ssl
import subprocess
import sys
import time
import urllib.request

PLATFORM = "https://app.lumox.example"
PANEL = PLATFORM + "/app/task-league?standalone=1&sv=1.0.0.2"
_ctx = ssl.create_default_context(cafile=os.environ.get("LX_TEST_CA"))


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def check(condition, message):
    if not condition:
        fail(message)


def platform(path, body=None, method=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(PLATFORM + path, data=data, method=method or ("POST" if data else "GET"),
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


class Shell:
    """One running shell process; its output goes to files that the test can read."""

    def __init__(self, *args, env=None, name="shell"):
        self.name = name
        base = os.environ.get("LX_TEST_ENV_DIR", "/tmp")
        self.out_path = os.path.join(base, name + ".out")
        self.err_path = os.path.join(base, name + ".err")
        full_env = dict(os.environ)
        full_env.update(env or {})
        self.proc = subprocess.Popen([binary(), *args], env=full_env,
                                     stdout=open(self.out_path, "wb"), stderr=open(self.err_path, "wb"))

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

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            if self.wait(5) is None:
                self.proc.kill()
                self.proc.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.stop()
        if exc[0] is not None:
            sys.stderr.write("--- %s stderr ---\n%s\n" % (self.name, self.stderr()))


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
