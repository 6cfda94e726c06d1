#!/usr/bin/python3
"""Soak test of the desktop program under its own Xvfb.

Runs rounds of five 5 MB save_export calls (bytes sent ahead as a request body, as the
bridge files send them) and two imports of a 10,000-row device list into the main
window, one after another in one program. The program must stay up, every save must
write its file and every import must show the full preview; and the resident memory of
the program after the last round must be within 10 % of its level after the first round
(memory that grows with every round is a leak). The memory of the web processes the
program starts is reported beside it, not bounded here.

    soak.py --program velmora-desktop-test --cli velmora --work DIR [--rounds 10]

Ten rounds (50 saves, 20 imports) is the full soak (`make soak`); the test suite runs
three.
"""
import argparse
import json
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from run_e2e import App, Display, check, FAILURES  # noqa: E402

SAVES_PER_ROUND = 5
IMPORTS_PER_ROUND = 2

SAVE = """
const hub = window.__velmoraShell;
const bytes = new Uint8Array(5 * 1024 * 1024);
for (let i = 0; i < bytes.length; i++) bytes[i] = (i * 7) & 255;
bytes.set([0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A]);
const token = crypto.randomUUID();
const sent = await fetch('/__shell/bytes/' + token, { method: 'POST', body: bytes });
if (!sent.ok) return 'upload refused: ' + sent.status;
const id = 1500000000 + Math.floor(Math.random() * 1e8);
return await new Promise((resolve) => {
  hub.connect((m) => { if (m.kind === 'reply' && m.id === id) resolve(m.ok ? 'saved' : m.error); });
  hub.post(JSON.stringify({ id, op: 'invoke', cmd: 'save_export', args: { path: %s, language: 'en' },
                            uploads: { bytes: token } }));
});
"""

IMPORT = """
const until = async (test, what) => {
  for (let i = 0; i < 1200; i++) { const v = test(); if (v) return v; await new Promise((r) => setTimeout(r, 100)); }
  throw new Error('timed out waiting for ' + what);
};
await until(() => document.getElementById('fileInput'), 'the file input');
if (!window.__soakList) window.__soakList = Uint8Array.from(atob(%s), (c) => c.charCodeAt(0));
// The preview drawn by an earlier import, if any: the new one replaces it.
const earlier = document.querySelector('#previewContent .rack-card');
const transfer = new DataTransfer();
transfer.items.add(new File([window.__soakList], 'soak-%d.xlsx'));
const input = document.getElementById('fileInput');
input.files = transfer.files;
input.dispatchEvent(new Event('change', { bubbles: true }));
await until(() => {
  const first = document.querySelector('#previewContent .rack-card');
  return first && first !== earlier && document.querySelectorAll('#previewContent .rack-card').length === 250;
}, 'the new preview');
return document.querySelector('#statusContent .status-main strong')?.textContent ?? '';
"""


def own_rss(pid):
    """Resident memory of one process, KiB."""
    with open("/proc/%d/status" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("VmRSS:"))


def build_list(cli, path):
    """A valid 10,000-row device list: 250 racks of 40 one-unit servers."""
    rows = [["服务器", "S%05d" % i, "R%03d" % (i // 40), str(i % 40 + 1), str(i % 40 + 1)] for i in range(10000)]
    table = {"sourceSheetName": "设备列表", "headers": ["设备类型", "设备名称", "机柜名称", "开始U位", "结束U位"],
             "rows": rows}
    with open(path + ".json", "w", encoding="utf-8") as f:
        json.dump(table, f, ensure_ascii=False)
    subprocess.run([cli, "build", path + ".json", "-o", path], check=True, stdout=subprocess.DEVNULL)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--cli", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--rounds", type=int, default=10)
    args = ap.parse_args()

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    for d in ("data", "cache", "config", "runtime", "out"):
        os.makedirs(os.path.join(home, d))
    os.chmod(os.path.join(home, "runtime"), 0o700)
    out = os.path.join(home, "out")
    listing = os.path.join(work, "soak-list.xlsx")
    build_list(args.cli, listing)
    import base64
    encoded = base64.b64encode(open(listing, "rb").read()).decode()

    display = Display(work)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
    env.update({
        "DISPLAY": display.name, "DBUS_SESSION_BUS_ADDRESS": "disabled:", "GSETTINGS_BACKEND": "memory",
        "HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
    })
    app = None
    levels = []  # resident memory of the program's own process after each round, KiB
    web = []     # and of the web processes it started (reported, not bounded)
    try:
        app = App(args.program, env, work)
        app.wait_event("load", "main")
        saves = imports = 0
        failures = []
        for round_no in range(1, args.rounds + 1):
            started = time.time()
            for _ in range(SAVES_PER_ROUND):
                saves += 1
                path = os.path.join(out, "soak-%d.png" % (saves % 3))
                result = app.eval("main", SAVE % json.dumps(path), timeout=120)
                if result != "saved" or os.path.getsize(path) != 5 * 1024 * 1024:
                    failures.append("save %d: %s" % (saves, result))
            for _ in range(IMPORTS_PER_ROUND):
                imports += 1
                status = app.eval("main", IMPORT % (json.dumps(encoded), imports), timeout=180)
                if status != "导入成功，可以生成机柜图":
                    failures.append("import %d: %r" % (imports, status))
            time.sleep(2.0)  # let the pages settle before measuring
            memory = app.memory_kib()
            levels.append(own_rss(app.proc.pid))
            web.append(memory["rss"] - levels[-1])
            print("round %d: %d saves, %d imports, %.1f s, RSS of the program %d KiB, of its web processes %d KiB"
                  % (round_no, saves, imports, time.time() - started, levels[-1], web[-1]), flush=True)
            if app.proc.poll() is not None:
                break
        check(app.proc.poll() is None, "the program stays up through %d saves of 5 MB and %d imports" % (saves, imports))
        check(not failures, "every save writes its file and every import shows 250 racks: %s" % failures[:5])
        if len(levels) >= 2:
            check(levels[-1] <= levels[0] * 1.10,
                  "the program's resident memory after the last round (%d KiB) is within 10 %% of the first "
                  "round's (%d KiB)" % (levels[-1], levels[0]))
    except Exception as e:  # report and clean up
        check(False, "unexpected: %r" % e)
    finally:
        if app:
            code = app.stop()
            check(code == 0, "the program exits cleanly (status %s)" % code)
        display.close()
    print("measurements:", json.dumps({"program_rss_kib_per_round": levels, "web_processes_rss_kib_per_round": web}),
          flush=True)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
