"""What the panel's pages may do with the user's files: an attachment the panel opens is saved
beside the user's own file of the same name, never over it, and WebKit's temporary names touch
nothing of the user's; a frame of another site gets no download of its own or of the panel's
addresses; a download that breaks leaves nothing; a page on another host of the platform gets
neither the update commands nor local image files."""
import os

from lxe2e import Shell, check, page, release, scenario_steps, script, wait_for, wait_report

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
# The names WebKit would write the next free name under: a link planted to another file of the
# user's, and a file of the user's own.
victim = os.path.join(base, "victim.txt")
with open(victim, "w") as f:
    f.write("the user's other file")
planted = os.path.join(downloads, "report (1).pdf.wkdownload")
os.symlink(victim, planted)
backup = os.path.join(downloads, "report (1).pdf.wkdownload~")
with open(backup, "w") as f:
    f.write("the user's backup")
users_names = ["report (1).pdf.wkdownload", "report (1).pdf.wkdownload~", "report.pdf"]

script("/e2e/files/report.pdf", status=200, body="%PDF from the platform",
       headers={"Content-Type": "application/pdf", "Content-Disposition": 'attachment; filename="report.pdf"'})
# Breaks off in its second chunk, which is no chunk.
broken_body = "e\r\n%PDF cut short\r\nnot a chunk\r\n"
script("/e2e/files/broken.pdf", status=200, body=broken_body,
       headers={"Content-Type": "application/pdf", "Content-Disposition": 'attachment; filename="broken.pdf"',
                "Transfer-Encoding": "chunked", "Content-Length": str(len(broken_body)), "Connection": "close"})
page("/e2e/frame.html", r"""<!doctype html><meta charset="utf-8"><title>framed</title><body>
<script>
// Another site's frame inside the panel, with no gesture of the person's.
function save(href, name) {
  const a = document.createElement('a');
  a.href = href;
  a.download = name;
  document.body.appendChild(a);
  a.click();
}
// One navigation at a time: a later one in the same turn replaces the first.
save(URL.createObjectURL(new Blob(['from the frame'])), 'frame-blob.desktop');
setTimeout(() => save('data:text/plain,from%20the%20frame', 'frame-data.desktop'), 300);
setTimeout(() => {
  const inner = document.createElement('iframe');
  inner.src = 'https://app.lumox.example/e2e/files/report.pdf';
  document.body.appendChild(inner);
}, 600);
</script>""")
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
WHEN_READY = "if (document.readyState === 'loading') await new Promise(r => addEventListener('DOMContentLoaded', r));"
scenario_steps(r"""
(async function () {
  %s
  // The panel itself opens the attachment.
  location.href = '/e2e/files/report.pdf';
  await lxBarrier('saved');
  location.reload();
})();
""" % WHEN_READY, r"""
(async function () {
  %s
  const frame = document.createElement('iframe');
  frame.src = 'https://other.lumox.example/e2e/frame.html';
  document.body.appendChild(frame);
  await lxBarrier('framed');
  location.reload();
})();
""" % WHEN_READY, r"""
(async function () {
  %s
  location.href = '/e2e/files/broken.pdf';
  await lxBarrier('broken');
  location.href = 'https://other.lumox.example/e2e/elsewhere.html';
})();
""" % WHEN_READY)

with Shell(env={"LUMOX_SHARED_SIGNIN": "0", "XDG_CONFIG_HOME": config}, name="trust") as shell:
    saved = os.path.join(downloads, "report (1).pdf")
    panel = "https://app.lumox.example/app/task-league"

    def decisions():
        return [l for l in shell.stderr().splitlines() if l.startswith("download: ")]

    def complete():
        try:
            with open(saved) as f:
                return f.read() == "%PDF from the platform" and len(decisions()) >= 1
        except OSError:
            return False

    wait_for("the attachment saved as report (1).pdf", complete)
    check(not os.path.islink(saved), "the saved file is a link")
    with open(victim) as f:
        check(f.read() == "the user's other file", "the planted link's target changed")
    check(os.path.islink(planted) and os.readlink(planted) == victim, "the planted link changed")
    with open(backup) as f:
        check(f.read() == "the user's backup", "the user's file at the backup name changed")
    check(os.stat(saved).st_mode & 0o111 == 0, "the saved file is executable")
    check(sorted(os.listdir(downloads)) == sorted(users_names + ["report (1).pdf"]),
          "downloads after the attachment: %r" % os.listdir(downloads))
    release("saved")

    def frame_refused():
        lines = decisions()
        return (any(l.startswith("download: refused blob:https://other.lumox.example/") for l in lines) and
                "download: refused data: from " + panel in lines and
                "download: refused https://app.lumox.example/e2e/files/report.pdf from " + panel in lines)

    wait_for("the frame's downloads refused", frame_refused)
    release("framed")

    def broken_failed():
        return any(l.startswith("download: failed https://app.lumox.example/e2e/files/broken.pdf from " + panel + ": ")
                   for l in decisions())

    wait_for("the broken download failed", broken_failed)
    release("broken")
    r = wait_report("elsewhere")[0]
    refused = "update: not the application's own page"
    check(r["begin"] == {"ok": False, "error": refused}, "begin from another host: %r" % r["begin"])
    check(r["install"] == {"ok": False, "error": refused}, "install from another host: %r" % r["install"])
    check(r["image"] == {"ok": False, "error": "image: not the application's own page"},
          "from_path from another host: %r" % r["image"])
    with open(mine) as f:
        check(f.read() == "the user's own report", "the user's file changed")
    check(sorted(os.listdir(downloads)) == sorted(users_names + ["report (1).pdf"]),
          "downloads: %r" % os.listdir(downloads))
    lines = decisions()
    saving = [l for l in lines if l.startswith("download: saving ")]
    check(saving == ["download: saving https://app.lumox.example/e2e/files/report.pdf from " + panel + " as " + saved],
          "download log: %r" % lines)
    check(all(l.startswith(("download: saving ", "download: refused ", "download: failed ")) for l in lines),
          "download log: %r" % lines)
    check(len([l for l in lines if l.startswith("download: failed ")]) == 1, "download log: %r" % lines)
print("ok")
