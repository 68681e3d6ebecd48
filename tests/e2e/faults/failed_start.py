"""A start that fails while the start exchange is under way, on the display server of the run
(X11, or Wayland for the _wayland variant): once because there is no display to open and once
because the display server goes away while the refresh call waits (the reply comes after 2 s,
with Connection: close).

No display: GTK fails at once and the process ends with 101, after the exchange has either
stopped before sending its refresh (the record untouched) or finished it (the rotated token
stored); either way the device lock is released and nothing crashes.

X server gone: GDK ends the process once the exchange is done, so the lock is released and the
record holds the token the platform rotated to. Compositor gone: GDK's Wayland backend ends the
process at once, with 1; the refresh in flight is lost and the lock is left behind, to be taken
over once it is older than 20 s."""
import os
import socket
import subprocess
import time

from lxe2e import (Shell, check, cli, read_record, record_json, requests, reset, script, shared_dir, store_record,
                   valid_record, wait_for)

lock = os.path.join(shared_dir(), "device.lock")


def display_taken(n):
    """Whether an X server holds display n. A server that was killed leaves its lock and socket
    behind: a lock naming a process that is gone is stale, and so is a socket nobody answers."""
    try:
        with open("/tmp/.X%d-lock" % n) as f:
            pid = int(f.read().strip())
    except FileNotFoundError:
        return socket_answers("/tmp/.X11-unix/X%d" % n)
    except (OSError, ValueError):
        return True
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
        return True


def socket_answers(path):
    if not os.path.exists(path):
        return False
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(2)
        try:
            s.connect(path)
            return True
        except (ConnectionRefusedError, FileNotFoundError):
            return False
        except OSError:
            return True


def start_xvfb():
    """A private X server on a display it picks itself (-displayfd), so that a scenario running at
    the same moment elsewhere can never be handed the same number."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(w,))
    os.close(w)
    with os.fdopen(r) as f:
        number = f.readline().strip()
    check(number.isdigit(), "Xvfb gave no display number")
    return xvfb, int(number)


def forget_display(xvfb, n):
    """Removes the lock and socket that the killed server left, when they are still its own."""
    try:
        with open("/tmp/.X%d-lock" % n) as f:
            if int(f.read().strip()) != xvfb.pid:
                return
    except (OSError, ValueError):
        return
    for path in ("/tmp/.X11-unix/X%d" % n, "/tmp/.X%d-lock" % n):
        try:
            os.unlink(path)
        except OSError:
            pass


def free_display():
    for n in range(190, 260):
        if not display_taken(n):
            return n
    raise RuntimeError("no free display number")


def trade_in(case, rotated, display_env, while_refreshing=None):
    reset()
    stored = record_json(refresh_token="stored-refresh-token-%s" % case)
    store_record(stored)
    # Slow enough that the start has failed long before the reply comes.
    script("/api/auth/refresh", delay=2, times=1, headers={"Connection": "close"},
           json={"token": "access-%s" % case, "refreshToken": rotated})
    script("/api/sso/ticket", headers={"Connection": "close"}, json={"ticket": "ticket-for-the-window-%s" % case})
    shell = Shell(env=dict(display_env, LANG="en_US.UTF-8"), name="failed-" + case)
    try:
        if while_refreshing:
            wait_for("%s: the refresh call" % case, lambda: requests("/api/auth/refresh"), timeout=20)
            while_refreshing()
        status = shell.wait(30)
    finally:
        shell.stop()
    err = shell.stderr()
    check(status not in (None, 0), "%s: the shell did not fail (%r): %s" % (case, status, err))
    check("AddressSanitizer" not in err and status != -11, "%s: crashed: %s" % (case, err))
    return status, err, stored


def exchange_done(case, rotated, err, stored):
    """The exchange ended before the process did: the lock released, the record consistent."""
    check(not os.path.exists(lock), "%s: the device lock was left behind" % case)
    calls = len(requests("/api/auth/refresh"))
    rec = valid_record(read_record())
    if "[lumox-signin] start: stopped before the refresh (the shell is ending)" in err:
        check(calls == 0 and read_record() == stored, "%s: a stopped exchange changed something: %d calls, %r"
              % (case, calls, read_record()))
        return "stopped before the refresh"
    check(calls == 1, "%s: refresh calls: %d" % (case, calls))
    check("[lumox-signin] start: shared session → ticket hand-off" in err, "%s: the exchange did not finish: %s" % (case, err))
    check(rec is not None and rec["refresh_token"] == rotated and rec["user_id"] == "u1",
          "%s: the record after the failed start: %r" % (case, read_record()))
    return "the record holds the rotated token"


def start_weston(name):
    weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=" + name, "--width=1280",
                               "--height=1024", "--idle-time=0", "--no-config"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    sock = os.path.join(os.environ["XDG_RUNTIME_DIR"], name)
    wait_for("the compositor's socket", lambda: os.path.exists(sock) or weston.poll() is not None, timeout=20)
    check(weston.poll() is None, "weston ended at once")
    return weston


wayland = bool(os.environ.get("WAYLAND_DISPLAY"))

# No display to open: GTK fails at once, the exchange has only just begun.
if wayland:
    no_display = {"WAYLAND_DISPLAY": "lx-no-compositor-%d" % os.getpid()}
else:
    no_display = {"DISPLAY": ":%d" % free_display(), "WAYLAND_DISPLAY": ""}
status, err, stored = trade_in("nodisplay", "rotated-refresh-token-nodisplay", no_display)
check(status == 101 and "error while running lumox desktop shell" in err, "no display: %r %s" % (status, err))
print("nodisplay: exit status %d, %s, no lock left" % (
    status, exchange_done("nodisplay", "rotated-refresh-token-nodisplay", err, stored)))

if not wayland:
    # An X server that goes away during start.
    xvfb, n = start_xvfb()
    try:
        def kill_display():
            xvfb.kill()
            xvfb.wait()

        status, err, stored = trade_in("gone", "rotated-refresh-token-gone", {"DISPLAY": ":%d" % n, "WAYLAND_DISPLAY": ""},
                                       kill_display)
        # 1 when GTK had the display and lost it, 101 when it could not open it.
        check(status in (1, 101), "display gone: %r %s" % (status, err))
        print("gone: exit status %d, %s, no lock left" % (
            status, exchange_done("gone", "rotated-refresh-token-gone", err, stored)))
    finally:
        if xvfb.poll() is None:
            xvfb.kill()
            xvfb.wait()
        forget_display(xvfb, n)
else:
    # A compositor that goes away during start: the shell's window is on it when it goes.
    name = "lx-gone-%d" % os.getpid()
    weston = start_weston(name)
    try:
        def kill_compositor():
            time.sleep(0.5)  # the window's surface is up by then
            weston.kill()
            weston.wait()

        killed = time.monotonic()
        status, err, stored = trade_in("gone", "rotated-refresh-token-gone", {"WAYLAND_DISPLAY": name}, kill_compositor)
        took = time.monotonic() - killed
    finally:
        if weston.poll() is None:
            weston.kill()
            weston.wait()
    check(status == 1, "compositor gone: %r %s" % (status, err))
    check(len(requests("/api/auth/refresh")) == 1, "compositor gone: refresh calls: %r" % requests("/api/auth/refresh"))
    check(os.path.exists(lock), "compositor gone: the lock should be left to age out")
    # The lock it left ages out: once older than 20 s, the next sign-in work takes it over.
    old = time.time() - 25
    os.utime(lock, (old, old))
    code, out, _ = cli("--lumox-signout")
    check(code == 0 and out.startswith("shared sign-in: signed out"), "after the lock aged out: %r %r" % (code, out))
    print("gone: exit status 1 %.1f s after the refresh went out; the lock aged out" % took)
print("ok")
