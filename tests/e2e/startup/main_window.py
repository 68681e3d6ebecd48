"""The shell opens its main window maximized on the start address, titled by the locale, and
the panel page sees the init script's globals before its own scripts run. A launcher's startup
notification id reaches the window manager, as the desktop entry's StartupNotify promises."""
import subprocess

from lxe2e import PANEL, Shell, check, reports, wait_for, wait_report, x_windows

CASES = [
    # (arguments, LANG, expected title, expected boot language, expected start address)
    ((), "fa_IR.UTF-8", "لیگ کارها", "fa", PANEL),
    (("https://APP.lumox.example/app/task-league?x=1",), "en_US.UTF-8", "Task League", "en",
     "https://APP.lumox.example/app/task-league?x=1"),
]

for i, (args, lang, title, boot_lang, start) in enumerate(CASES):
    before = len(reports("boot"))
    startup_id = "lx-launcher-%d_TIME%d" % (i, 1000 + i)
    env = {"LUMOX_SHARED_SIGNIN": "0", "LANG": lang, "LC_ALL": "", "DESKTOP_STARTUP_ID": startup_id}
    with Shell(*args, env=env, name="shell%d" % i) as shell:
        boot = wait_report("boot", count=before + 1)[-1]
        check(boot["panel_url"] == start, "__LX_PANEL_URL is %r, want %r" % (boot["panel_url"], start))
        check(boot["boot_lang"] == boot_lang, "__LX_BOOT_LANG is %r" % boot["boot_lang"])
        check(boot["has_shell"] == "object", "no page API object")
        check(boot["desktop"], "__LUMOX_DESKTOP__ not set by the bridge")
        check(boot["href"].lower().startswith("https://app.lumox.example/app/task-league"), boot["href"])
        win = wait_for("the main window", lambda: [w for w in x_windows() if w[1] == title])[0]
        wait_for("the main window maximized",
                 lambda: [w for w in x_windows() if w[1] == title and "MAXIMIZED_VERT" in w[2]])
        check("[lumox-signin] start: off" in shell.stderr(), "no start log line: " + shell.stderr())
        # The id sits on the client leader window that the toplevel names.
        leader = subprocess.run(["xprop", "-id", win[0], "WM_CLIENT_LEADER"], capture_output=True,
                                text=True).stdout.split("#")[-1].strip()
        got = subprocess.run(["xprop", "-id", leader, "_NET_STARTUP_ID"], capture_output=True, text=True).stdout
        check('"%s"' % startup_id in got, "startup id on the leader: %r" % got)
print("ok")
