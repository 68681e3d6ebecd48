"""The shell told to end while its start exchange waits on the platform's refresh reply (3 s,
with Connection: close): the person closes the window (X11), or SIGTERM, SIGINT or SIGHUP come.
Every window goes at once; the process ends only once the exchange has stored the rotated
token and released the device lock, without a crash, closing with status 0 and a signal by
that signal. A second signal while it waits ends it at once."""
import os
import signal
import time

from lxe2e import (Shell, binary, check, close_x_window, read_record, record_json, requests, reset, script,
                   shared_dir, store_record, valid_record, wait_for, x_windows)

lock = os.path.join(shared_dir(), "device.lock")
on_x11 = not os.environ.get("WAYLAND_DISPLAY")
TITLE = "Task League"


def shell_windows():
    return [w for w in x_windows() if w[1] == TITLE] if on_x11 else []


def start(case):
    reset()
    store_record(record_json(refresh_token="stored-refresh-token-%s" % case))
    script("/api/auth/refresh", delay=3, times=1, headers={"Connection": "close"},
           json={"token": "access-%s" % case, "refreshToken": "rotated-refresh-token-%s" % case})
    script("/api/sso/ticket", headers={"Connection": "close"}, json={"ticket": "ticket-for-the-window-%s" % case})
    shell = Shell(env={"LANG": "en_US.UTF-8"}, name="ending-" + case)
    wait_for("%s: the refresh call" % case, lambda: requests("/api/auth/refresh"), timeout=30)
    if on_x11:
        wait_for("%s: the window" % case, shell_windows, timeout=10)
    return shell


def gone_at_once(shell, case):
    """The windows leave the screen while the process still waits for the refresh reply."""
    if on_x11:
        wait_for("%s: the windows to go" % case, lambda: not shell_windows(), timeout=1.5, interval=0.05)
    else:
        time.sleep(0.5)  # nothing to see from outside; the signal is handled meanwhile
    check(shell.proc.poll() is None, "%s: the shell did not wait for the exchange (%r)" % (case, shell.proc.poll()))


def ended_in_order(shell, case, want_status):
    status = shell.wait(30)
    shell.stop()
    err = shell.stderr()
    check(status == want_status, "%s: exit status %r, not %r: %s" % (case, status, want_status, err))
    check("AddressSanitizer" not in err and "SIGSEGV" not in err, "%s: %s" % (case, err))
    check(len(requests("/api/auth/refresh")) == 1, "%s: refresh calls: %r" % (case, requests("/api/auth/refresh")))
    check("[lumox-signin] start: shared session → ticket hand-off" in err, "%s: the exchange did not finish: %s" % (case, err))
    check(not os.path.exists(lock), "%s: the device lock was left behind" % case)
    rec = valid_record(read_record())
    check(rec is not None and rec["refresh_token"] == "rotated-refresh-token-%s" % case,
          "%s: the record afterwards: %r" % (case, read_record()))
    print("%s: ended with %d once the rotated token was stored" % (case, status))


print("shell: %s" % os.path.basename(binary()))
if on_x11:
    shell = start("close")
    close_x_window(shell_windows()[0][0])
    gone_at_once(shell, "close")
    ended_in_order(shell, "close", 0)
else:
    print("close: a Wayland client's window cannot be closed from outside; the signals end it the same way")

for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    case = sig.name
    shell = start(case)
    shell.proc.send_signal(sig)
    gone_at_once(shell, case)
    ended_in_order(shell, case, -sig)

# A second signal while the process waits: it ends at once, by that signal.
shell = start("twice")
shell.proc.send_signal(signal.SIGTERM)
gone_at_once(shell, "twice")
sent = time.monotonic()
shell.proc.send_signal(signal.SIGINT)
status = shell.wait(1.5)
took = time.monotonic() - sent
shell.stop()
check(status == -signal.SIGINT, "twice: exit status %r after the second signal: %s" % (status, shell.stderr()))
print("twice: the second signal ended it after %.2f s" % took)
# The reply it did not wait for: the lock is left to age out.
if os.path.exists(lock):
    os.unlink(lock)
print("ok")
