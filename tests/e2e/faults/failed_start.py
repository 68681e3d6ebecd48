"""A start that fails while the start exchange is under way: the stored record is traded in, and
the display fails before the window can open, once because there is no display at all and once
because the X server goes away while the refresh call waits. The exchange runs on its own thread
from the start; the process ends only when it is done, so the device lock is released and the
record holds the refresh token the platform rotated to (the old one it will refuse from now on)."""
import os
import socket
import subprocess
import time

from lxe2e import (Shell, check, read_record, record_json, requests, reset, script, shared_dir, store_record,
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
    store_record(record_json(refresh_token="stored-refresh-token-%s" % case))
    # Slow enough that the start has failed long before the reply comes.
    script("/api/auth/refresh", delay=2, times=1, json={"token": "access-%s" % case, "refreshToken": rotated})
    script("/api/sso/ticket", json={"ticket": "ticket-for-the-window-%s" % case})
    shell = Shell(env=dict(display_env, LANG="en_US.UTF-8"), name="failed-" + case)
    try:
        wait_for("%s: the refresh call" % case, lambda: requests("/api/auth/refresh"), timeout=20)
        if while_refreshing:
            while_refreshing()
        status = shell.wait(30)
    finally:
        shell.stop()
    err = shell.stderr()
    check(status not in (None, 0), "%s: the shell did not fail (%r): %s" % (case, status, err))
    check(len(requests("/api/auth/refresh")) == 1, "%s: refresh calls: %r" % (case, requests("/api/auth/refresh")))
    check("[lumox-signin] start: shared session → ticket hand-off" in err, "%s: the exchange did not finish: %s" % (case, err))
    check(not os.path.exists(lock), "%s: the device lock was left behind" % case)
    rec = valid_record(read_record())
    check(rec is not None and rec["refresh_token"] == rotated and rec["user_id"] == "u1",
          "%s: the record after the failed start: %r" % (case, read_record()))
    print("%s: exit status %d, the record holds the rotated token, no lock left" % (case, status))
    return status, err


# No display to open: GTK fails at once, the exchange has only just begun.
status, err = trade_in("nodisplay", "rotated-refresh-token-nodisplay",
                       {"DISPLAY": ":%d" % free_display(), "WAYLAND_DISPLAY": ""})
check(status == 101 and "error while running lumox desktop shell" in err, "no display: %r %s" % (status, err))

# A display that goes away during start.
xvfb, n = start_xvfb()
try:
    def kill_display():
        xvfb.kill()
        xvfb.wait()

    status, err = trade_in("gone", "rotated-refresh-token-gone", {"DISPLAY": ":%d" % n, "WAYLAND_DISPLAY": ""},
                           kill_display)
    # 1 when GTK had the display and lost it, 101 when it could not open it.
    check(status in (1, 101), "display gone: %r %s" % (status, err))
finally:
    if xvfb.poll() is None:
        xvfb.kill()
        xvfb.wait()
    forget_display(xvfb, n)
print("ok")
