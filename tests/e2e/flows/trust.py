"""What the panel's pages may do with the user's files: an attachment is saved beside the
user's own file of the same name, never over it; a page on another host of the platform gets
neither the update commands nor local image files."""
import os

from lxe2e import Shell, check, page, release, scenario, script, wait_for, wait_report

base = os.path.join(os.environ.get("LX_TEST_ENV_DIR", "/tmp"), "e2e-trust")
downloads = os.path.join(base, "Downloads")
config = os.path.join(base, "config")
os.makedirs(downloads, exist_ok=True)
os.makedirs(config, exist_ok=True)
with open(os.path.join(config, "user-dirs.dirs"), "w") as f:
    f.write('XDG_DOWNLOAD_DIR="%s"\n' % downloads)
mine = os.path.join(downloads, "report.pdf")
with open(mine, "w") as f:
    f.write("the user's own report")

script("/e2e/files/report.pdf", status=200, body="%PDF from the platform",
       headers={"Content-Type": "application/pdf", "Content-Disposition": 'attachment; filename="report.pdf"'})
page("/e2e/elsewhere.html", r"""<!doctype html><meta charset="utf-8"><title>elsewhere</title>
<script>
(async function () {
  const call = (cmd, args) => window.__LX_SHELL__.core.invoke(cmd, args).then(
      v => ({ok: true, value: v}), e => ({ok: false, error: String(e)}));
  const r = {kind: 'elsewhere', href: location.href};
  r.begin = await call('lumox_update_begin', {filename: 'invoice.AppImage'});
  r.install = await call('lumox_update_install', {});
  r.image = await call('plugin:image|from_path', {path: '/etc/hostname'});
  await fetch('/__report', {method: 'POST', headers: {'Content-Type': 'application/json'}, body: JSON.stringify(r)});
})();
</script>""")
scenario(r"""
(async function () {
  if (document.readyState === 'loading') await new Promise(r => addEventListener('DOMContentLoaded', r));
  const frame = document.createElement('iframe');
  frame.src = '/e2e/files/report.pdf';
  document.body.appendChild(frame);
  await lxBarrier('saved');
  location.href = 'https://other.lumox.example/e2e/elsewhere.html';
})();
""")

with Shell(env={"LUMOX_SHARED_SIGNIN": "0", "XDG_CONFIG_HOME": config}, name="trust") as shell:
    saved = os.path.join(downloads, "report (1).pdf")

    def complete():
        try:
            with open(saved) as f:
                return f.read() == "%PDF from the platform"
        except OSError:
            return False

    wait_for("the attachment saved as report (1).pdf", complete)
    release("saved")
    r = wait_report("elsewhere")[0]
    refused = "update: not the application's own page"
    check(r["begin"] == {"ok": False, "error": refused}, "begin from another host: %r" % r["begin"])
    check(r["install"] == {"ok": False, "error": refused}, "install from another host: %r" % r["install"])
    check(r["image"] == {"ok": False, "error": "image: not the application's own page"},
          "from_path from another host: %r" % r["image"])
    with open(mine) as f:
        check(f.read() == "the user's own report", "the user's file changed")
    check(sorted(os.listdir(downloads)) == ["report (1).pdf", "report.pdf"], "downloads: %r" % os.listdir(downloads))
    check(os.stat(saved).st_mode & 0o111 == 0, "the saved file is executable")
    lines = [l for l in shell.stderr().splitlines() if l.startswith("download: ")]
    want = ("download: saving https://app.lumox.example/e2e/files/report.pdf from "
            "https://app.lumox.example/app/task-league as " + saved)
    check(lines == [want], "download log: %r" % lines)
print("ok")
