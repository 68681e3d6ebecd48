"""A form sent by POST whose connection drops: the shell sends it neither again nor by its address
as a GET, so the server gets it once. A retry would come 2 s after the failure, then 4 s later, so
the check waits beyond both."""
import time

from lxe2e import Shell, check, requests, scenario_steps, script, wait_for, wait_report

script("/e2e/submit", drop=True, times=1)
# Only the panel's first load sends the form.
scenario_steps(r"""
(async function () {
  if (document.readyState === 'loading') await new Promise(r => addEventListener('DOMContentLoaded', r));
  const form = document.createElement('form');
  form.method = 'post';
  form.action = '/e2e/submit';
  const field = document.createElement('input');
  field.name = 'order';
  field.value = '7';
  form.appendChild(field);
  document.body.appendChild(form);
  await lxReport('submitting');
  form.submit();
})();
""")

with Shell(env={"LANG": "en_US.UTF-8", "LUMOX_SHARED_SIGNIN": "0"}, name="post") as shell:
    wait_report("submitting", timeout=30)
    wait_for("the form's POST", lambda: requests("/e2e/submit"), timeout=20)
    time.sleep(7)  # the first two retries would have come by now
    sent = [(r["method"], r["query"]) for r in requests("/e2e/submit")]
    check(sent == [("POST", "")], "the form went out as %r" % sent)
    check(shell.proc.poll() is None, "the shell ended")
print("ok")
