#!/usr/bin/python3
"""Every interaction of the pages in the real desktop program (WebKitGTK under its own Xvfb),
side by side with SheetJS reading and walking the same 10,000-row file in the main page.

Drives the test build (the shipped shell plus its control hook). Steps inside one window
are timed on the page's clock; steps that cross windows on the shared clock of every page
(performance.timeOrigin + now); the exports from the click until the native save dialog
is on screen (found with xdotool, then cancelled).

Usage: desktop.py --program build/native/host/velmora-desktop-test --work DIR [--runs N] [--json FILE]
       [--pages-only]  (the preview, editor, apply and enlarged rows alone)
       [--png-only]    (the PNG rows alone: the template, and 25 racks in a second program,
                        each the first export of a fresh program)
"""
import argparse
import base64
import json
import os
import shutil
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "../.."))
sys.path.insert(0, os.path.join(ROOT, "host", "tests", "e2e"))
from run_e2e import App, Display  # noqa: E402
from desktop_session import write_device_list  # noqa: E402

SHEETJS = os.path.join(ROOT, "node_modules", "xlsx", "dist", "xlsx.full.min.js")

ROWS = [
    ("reference", "SheetJS reads and walks the 10,000-row file", None),
    ("preview", "10,000-row list chosen → fitted preview shown", "≤600 ms"),
    ("editor", "Edit → editor grid shown", None),
    ("apply", "Apply in the editor → main diagram updated", None),
    ("enlarged", "diagram click → enlarged preview of 250 racks scaled", "≤1000 ms"),
    ("xlsx", "Excel click → save dialog (10,000 rows)", None),
    ("docx", "Word click → save dialog (10,000 rows)", None),
    ("png_template", "PNG click → save dialog (template, 8 racks)", "≤600 ms"),
    ("png", "PNG click → save dialog (25 racks × 42 U)", "≤1000 ms"),
]

HOOKS = """
window.__now = () => performance.timeOrigin + performance.now();
window.__after = (test) => new Promise((resolve) => {
  const done = () => requestAnimationFrame(() => setTimeout(() => resolve(window.__now()), 0));
  if (test()) return done();
  const o = new MutationObserver(() => { if (test()) { o.disconnect(); done(); } });
  o.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
});
"""

WAIT = """
const until = async (test, ms = 120000) => {
  const end = performance.now() + ms;
  while (performance.now() < end) { const v = test(); if (v) return v; await new Promise((r) => setTimeout(r, 20)); }
  throw new Error('timed out waiting for ' + test);
};
"""




def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=30)


def visible(env):
    return set(xdotool(env, "search", "--onlyvisible", "--name", ".*").stdout.split())


# With PROFILE=1 the pages record their own spans (frontend/src/profile.js) and each run
# prints those of every export (for the PNG: drawing and encoding in the page).
PROFILE = os.environ.get("PROFILE") == "1"

# A user's pause between steps: each page row starts once the pages have had a second to
# themselves, so one row's leftovers (collection, work put off until idle) do not land in
# the next.
PAUSE = 1.0


def timed(pairs):
    """A page's spans or marks, [(name, milliseconds)], as one line."""
    return ", ".join("%s %.0f ms" % (name, ms) for name, ms in pairs)


def dialog_time(app, env, selector):
    """Clicks an export button and returns the milliseconds until a new window (the save dialog) is mapped."""
    # The button takes no click while an earlier step still runs (it is disabled then).
    app.eval("main", WAIT + "await until(() => !document.querySelector(%s).disabled); return 1;" % json.dumps(selector))
    before = visible(env)
    if PROFILE:
        app.eval("main", "window.__velmoraSpans = []; return 1;")
    started = time.time()
    app.eval("main", "document.querySelector(%s).click(); return 1;" % json.dumps(selector))
    while time.time() - started < 120:
        new = visible(env) - before
        names = [w for w in new if xdotool(env, "getwindowname", w).stdout.strip()]
        if names:
            took = time.time() - started
            time.sleep(0.5)
            xdotool(env, "windowfocus", "--sync", names[0])
            xdotool(env, "key", "Escape")  # as the keyboard would (XTEST), to the focused dialog
            app.eval("main", WAIT + """
              await until(() => !document.querySelector('.export-button').disabled);
              return 1;""")
            time.sleep(0.3)
            if PROFILE:
                spans = app.eval("main", "return window.__velmoraSpans ?? [];")
                print("    %s: dialog after %.0f ms; page spans: %s" % (
                    selector, took * 1000, timed(spans)), flush=True)
            return took * 1000
        time.sleep(0.01)
    status = app.eval("main", "return document.getElementById('statusContent')?.textContent ?? '';")
    raise TimeoutError("no save dialog for %s; the main window's status: %s" % (selector, status))


def choose(app, name):
    """Puts a held list into the file input; returns the page time it was chosen (after a frame)."""
    return app.eval("main", """
      const transfer = new DataTransfer();
      transfer.items.add(new File([window.__lists[%s]], %s));
      const input = document.getElementById('fileInput');
      input.files = transfer.files;
      const t0 = window.__now();
      input.dispatchEvent(new Event('change', { bubbles: true }));
      return t0;""" % (json.dumps(name), json.dumps(name + ".xlsx")))


def show_list(app, name, racks):
    """Chooses a held list and returns the milliseconds until its fitted preview of `racks` racks is painted."""
    app.eval("main", """
      window.__shown = window.__after(() => document.getElementById('previewCount').textContent === '%d 个机柜'
        && document.getElementById('previewContent')?.style.transform);
      return 1;""" % racks)
    t0 = app.chosen_at = choose(app, name)
    return app.eval("main", "return (await window.__shown) - %r;" % t0, timeout=120)


def window_steps(app, label, t0):
    """A window's start-up after t0 (the shared clock): when its page started and loaded, and its marks."""
    steps = app.eval(label, """
      const o = performance.timeOrigin, nav = performance.getEntriesByType('navigation')[0];
      return [['its page started', o], ['loaded', o + (nav?.domContentLoadedEventEnd ?? 0)],
              ...performance.getEntriesByType('mark').map((e) => [e.name, o + e.startTime])];""")
    return timed((name, at - t0) for name, at in sorted(steps, key=lambda s: s[1]))


def wait_window(app, prefix, timeout=60):
    created = app._wait(lambda m: m.get("event") == "window" and m.get("label", "").startswith(prefix), timeout)
    app.created_at = time.time() * 1000  # when the host's message that it made the window was taken
    app.wait_event("load", created["label"], timeout)
    return created["label"]


def png_rows(app, env, out):
    """The 25-rack PNG: its list chosen and shown, then the export."""
    show_list(app, "png", 25)
    out["png"] = dialog_time(app, env, '.export-button[data-format="png"]')


def one_run(program, work, lists, exports=True, png_only=False):
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    for d in ("data", "cache", "config", "runtime"):
        os.makedirs(os.path.join(home, d))
    os.chmod(os.path.join(home, "runtime"), 0o700)
    display = Display(work)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
    env.update({
        "DISPLAY": display.name, "DBUS_SESSION_BUS_ADDRESS": "disabled:", "GSETTINGS_BACKEND": "memory",
        "HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11", "GTK_USE_PORTAL": "0",
    })
    if PROFILE:
        env["VELMORA_TEST_PROFILE"] = "1"
    out = {}
    app = App(program, env, work)
    try:
        app.wait_event("load", "main")
        app.eval("main", WAIT + "await until(() => document.getElementById('fileInput')); return 1;")
        app.eval("main", HOOKS + ("window.__velmoraProfile = true;" if PROFILE else "") + "return 1;")
        for name, data in lists.items():
            app.eval("main", "(window.__lists ??= {})[%s] = Uint8Array.from(atob(%s), (c) => c.charCodeAt(0)); return 1;"
                     % (json.dumps(name), json.dumps(base64.b64encode(data).decode())))
        with open(SHEETJS) as f:
            app.eval("main", "(0, eval)(%s); return typeof XLSX;" % json.dumps(f.read()))
        out["reference"] = app.eval("main", """
          const t0 = performance.now();
          const workbook = XLSX.read(window.__lists.big, { type: 'array' });
          let cells = 0;
          for (const row of XLSX.utils.sheet_to_json(workbook.Sheets[workbook.SheetNames[0]], { header: 1 })) cells += row.length;
          return performance.now() - t0;""")

        show_list(app, "template", 8)
        if png_only == "png":
            png_rows(app, env, out)
            return out
        if exports:
            out["png_template"] = dialog_time(app, env, '.export-button[data-format="png"]')
        if png_only:
            return out

        time.sleep(PAUSE)
        if PROFILE:
            app.eval("main", "window.__velmoraSpans = []; return 1;")
        out["preview"] = show_list(app, "big", 250)
        if PROFILE:
            steps = app.eval("main", """
              const o = performance.timeOrigin;
              return { spans: window.__velmoraSpans ?? [],
                       marks: performance.getEntriesByType('mark').map((e) => [e.name, o + e.startTime]) };""")
            chosen = app.chosen_at
            print("    preview, after the file was chosen: %s, shown %.0f ms" % (timed(
                (n, at - chosen) for n, at in sorted(steps["marks"], key=lambda m: m[1]) if at >= chosen),
                out["preview"]), flush=True)
            print("    preview, the main page's spans: %s" % timed(steps["spans"]), flush=True)

        time.sleep(PAUSE)
        t0 = app.eval("main", "const t = window.__now(); document.getElementById('editFile').click(); return t;")
        editor = wait_window(app, "rack-editor-")
        app.eval(editor, HOOKS + "return 1;")
        shown = app.eval(editor, "return await window.__after(() => document.querySelector('.editor-grid tbody tr'));", timeout=120)
        out["editor"] = shown - t0
        if PROFILE:
            print("    editor, after the click: window made by the host by %.0f ms, %s, shown %.0f ms" % (
                app.created_at - t0, window_steps(app, editor, t0), shown - t0), flush=True)

        app.eval("main", """
          const before = document.getElementById('previewContent');
          window.__shown = window.__after(() => {
            const c = document.getElementById('previewContent');
            return c && c !== before && c.style.transform
              && document.querySelector('#statusContent strong')?.textContent === '已根据编辑后的清单更新预览图';
          });
          return 1;""")
        time.sleep(PAUSE)
        t0 = app.eval(editor, WAIT + """
          await until(() => !document.getElementById('applySheet').disabled);
          const t = window.__now(); document.getElementById('applySheet').click(); return t;""")
        out["apply"] = app.eval("main", "return (await window.__shown) - %r;" % t0, timeout=120)

        time.sleep(PAUSE)
        t0 = app.eval("main", "const t = window.__now(); document.getElementById('previewViewport').click(); return t;")
        preview = wait_window(app, "rack-preview-")
        app.eval(preview, HOOKS + "return 1;")
        shown = app.eval(preview, "return await window.__after(() => document.getElementById('popupContent')?.style.transform.startsWith('scale'));", timeout=120)
        out["enlarged"] = shown - t0
        if PROFILE:
            # Where the enlarged preview's time went, on the clock every page shares.
            print("    enlarged, after the click: window made by the host by %.0f ms, %s, scaled %.0f ms" % (
                app.created_at - t0, window_steps(app, preview, t0), shown - t0), flush=True)
            print("    enlarged, its page's spans: %s" % timed(app.eval(preview, "return window.__velmoraSpans ?? [];")), flush=True)
        if not exports:
            return out

        out["xlsx"] = dialog_time(app, env, '.export-button[data-format="xlsx"]')
        out["docx"] = dialog_time(app, env, '.export-button[data-format="docx"]')
        png_rows(app, env, out)
    finally:
        app.stop()
        display.close()
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--json")
    ap.add_argument("--pages-only", action="store_true", help="leave the exports out")
    ap.add_argument("--png-only", action="store_true", help="the PNG rows alone")
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    lists = {}
    for name, rows in (("big", 10000), ("png", 1000)):
        path = os.path.join(work, name + ".xlsx")
        if not os.path.exists(path):
            write_device_list(path, rows)
        lists[name] = open(path, "rb").read()
    lists["template"] = open(os.path.join(ROOT, "frontend", "templates", "example-zh-cn.xlsx"), "rb").read()
    runs = []
    for i in range(args.runs):
        if args.png_only:
            run = one_run(args.program, os.path.join(work, "run%d" % i), lists, png_only="template")
            run.update(one_run(args.program, os.path.join(work, "run%d-png" % i), lists, png_only="png"))
            runs.append(run)
        else:
            runs.append(one_run(args.program, os.path.join(work, "run%d" % i), lists, not args.pages_only))
        print("  desktop run %d/%d: %s" % (i + 1, args.runs, ", ".join("%s %.0f" % (k, v) for k, v in runs[-1].items())), flush=True)
    medians = {k: statistics.median(r[k] for r in runs) for k in runs[0]}
    load = os.getloadavg()[0]
    ref = medians["reference"]
    print("\nDesktop program, WebKitGTK under Xvfb (load average %.1f at the end)" % load)
    print("%-56s %9s %7s %9s  runs" % ("interaction", "median", "ratio", "goal"))
    for key, label, goal in ROWS:
        if key not in medians:
            continue
        ratio = "" if key == "reference" else "%.2f×" % (medians[key] / ref)
        print("%-56s %9s %7s %9s  %s" % (label, "%.0f ms" % medians[key], ratio, goal or "",
                                         ", ".join("%.0f" % r[key] for r in runs)))
    if args.json:
        with open(args.json, "w") as f:
            json.dump({"medians": medians, "runs": runs, "load": load}, f, indent=2)


if __name__ == "__main__":
    main()
