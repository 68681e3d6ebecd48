"""A screenshot of the main window on the test panel, for the CI artefacts
(<build>/artifacts/main-window.png). The scenario script fills the panel with a league table so
the picture shows a page rather than a blank window."""
import os
import time

from lxe2e import Shell, check, scenario, screenshot, wait_for, wait_report, x_windows

scenario(r"""
document.addEventListener('DOMContentLoaded', function () {
  var rows = [['Nilufar', 12, 9, 31], ['Arash', 12, 8, 27], ['Mina', 11, 7, 24], ['Kian', 12, 6, 21],
              ['Sara', 10, 5, 18], ['Dariush', 12, 4, 15]];
  document.head.insertAdjacentHTML('beforeend', '<style>' +
    'body{margin:0;font-family:sans-serif;background:#f3f5f9;color:#1d2433}' +
    'header{background:#3b4cca;color:#fff;padding:18px 32px;font-size:22px}' +
    'main{padding:24px 32px}table{border-collapse:collapse;width:640px;background:#fff;' +
    'box-shadow:0 1px 4px rgba(0,0,0,.15)}th,td{padding:10px 16px;text-align:left}' +
    'th{background:#e7eaf6}tr:nth-child(even) td{background:#f8f9fc}' +
    '.status{margin-top:18px;font-size:14px;color:#4a5575}</style>');
  document.body.innerHTML = '<header>Task League</header><main><table><tr><th>#</th><th>Player</th>' +
    '<th>Tasks</th><th>Done</th><th>Points</th></tr>' + rows.map(function (r, i) {
      return '<tr><td>' + (i + 1) + '</td><td>' + r.join('</td><td>') + '</td></tr>';
    }).join('') + '</table><p class="status" id="status"></p></main>';
  lxCall('tts_available').then(function (r) {
    document.getElementById('status').textContent = 'Desktop shell: ' + (window.__LUMOX_DESKTOP__ ? 'yes' : 'no') +
      ' · speech available: ' + (r.ok && r.value ? 'yes' : 'no') + ' · panel: ' + window.__LX_PANEL_URL;
    requestAnimationFrame(function () { requestAnimationFrame(function () { lxReport('painted'); }); });
  });
});
""")

out = os.path.join(os.environ.get("LX_ARTIFACT_DIR") or os.environ["LX_TEST_ENV_DIR"], "main-window.png")
with Shell(env={"LUMOX_SHARED_SIGNIN": "0", "LANG": "en_US.UTF-8"}, name="screenshot") as shell:
    wait_report("painted", timeout=30)
    wait_for("the main window maximized",
             lambda: [w for w in x_windows() if w[1] == "Task League" and "MAXIMIZED_VERT" in w[2]])
    time.sleep(1.0)  # let the last frame reach the X server
    screenshot(out)
    check(os.path.getsize(out) > 10000, "the screenshot is nearly empty")
    print("screenshot: " + out)
print("ok")
