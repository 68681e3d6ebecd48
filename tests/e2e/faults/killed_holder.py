"""A shell killed with SIGKILL while it holds the device lock (its start exchange waits on a slow
refresh reply). The lock file stays; another shell finds it fresh and falls back with "busy"
after its 3 s wait, touching nothing; once the file is older than 20 s (its time set back here
rather than waited for) the next shell takes it over and signs in. The stored record is never
lost or corrupted."""
import os
import time

from lxe2e import (PANEL, Shell, check, read_record, record_json, requests, script, shared_dir,
                   store_record, valid_record, wait_for, wait_report)

stored = record_json(refresh_token="stored-refresh-token-0005")
store_record(stored)
lock = os.path.join(shared_dir(), "device.lock")
script("/api/auth/refresh", delay=30, times=1, json={"token": "never", "refreshToken": "never-sent-token-0005"})

a = Shell(env={"LANG": "en_US.UTF-8"}, name="holder")
try:
    wait_for("A's refresh call", lambda: requests("/api/auth/refresh"), timeout=20)
    check(os.path.exists(lock), "no lock file while A's exchange runs")
    with open(lock) as f:
        check(f.read() == "%d\n" % a.pid, "the lock file does not hold A's pid")
    a.kill()
finally:
    a.stop()
check(os.path.exists(lock), "the lock file went away with A")
check(read_record() == stored, "the record changed when A died")

with Shell(env={"LANG": "en_US.UTF-8"}, name="waiter") as b:
    boot = wait_report("boot", timeout=30)[0]
    check(boot["href"] == PANEL, "B: %r" % boot)
    check("[lumox-signin] start: own sign-in (busy)" in b.stderr(), b.stderr())
    check(time.monotonic() - b.started >= 3.0, "B gave up on the lock in under 3 s")
    check(len(requests("/api/auth/refresh")) == 1, "B called the platform without the lock")
check(read_record() == stored, "the record changed while the lock was held")

# Time passes for the dead holder's lock.
old = time.time() - 25
os.utime(lock, (old, old))
with Shell(env={"LANG": "en_US.UTF-8"}, name="taker") as c:
    wait_for("C's panel", lambda: len([r for r in requests("/app/task-league")]) >= 2, timeout=30)
    check("[lumox-signin] start: shared session → ticket hand-off" in c.stderr(), c.stderr())
    rec = valid_record(read_record())
    check(rec is not None and rec["user_id"] == "u1" and rec["refresh_token"] != "stored-refresh-token-0005",
          "the record after C's sign-in: %r" % read_record())
    check(not os.path.exists(lock), "C did not release the lock")
print("ok")
