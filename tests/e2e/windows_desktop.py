#!/usr/bin/python3
"""The secondary windows in the real desktop program under its own Xvfb.

Runs the test build of the program (the shipped shell with the built pages plus a
control hook on standard input), imports the Simplified Chinese template into the main
window, opens the enlarged preview and the editor as real windows, applies an edit and
checks the main window's diagram, switches the language and sees both windows follow,
and takes a screenshot of each of the three windows.

Usage: tests/e2e/windows_desktop.py --program build/native/host/velmora-desktop-test
           --template frontend/templates/example-zh-cn.xlsx --work build/windows-e2e
"""
import argparse
import base64
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "host", "tests", "e2e"))
from run_e2e import App, check, FAILURES  # noqa: E402
from desktop_session import Display, fresh_home, session_env  # noqa: E402

# Waits for a condition written as a JavaScript expression, up to ten seconds.
WAIT = """
const until = async (test) => {
  for (let i = 0; i < 200; i++) { const v = test(); if (v) return v; await new Promise((r) => setTimeout(r, 50)); }
  throw new Error('timed out waiting for ' + test);
};
"""


def wait_window(app, prefix, timeout=30):
    """The label of the next window whose label starts with `prefix`, once its page has loaded."""
    created = app._wait(lambda m: m.get("event") == "window" and m.get("label", "").startswith(prefix), timeout)
    app.wait_event("load", created["label"], timeout)
    return created["label"]


def shoot(app, display, env, label, path):
    """Raises the window of that label, lets its page draw a frame, and takes its picture."""
    title = app.command("geometry", label=label)["title"]
    found = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], env=env, capture_output=True, text=True)
    ids = found.stdout.split()
    if ids:
        subprocess.run(["xdotool", "windowraise", ids[-1]], env=env, timeout=10)
    # Two display frames: the page's current state has been drawn.
    app.eval(label, "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))); return 1;")
    time.sleep(1.5)
    window = ids[-1] if ids else "root"
    subprocess.run(["import", "-display", display, "-window", window, path], env=env, timeout=60, check=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--template", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()

    work = os.path.abspath(args.work)
    home = fresh_home(work)
    template = base64.b64encode(open(args.template, "rb").read()).decode()

    display = Display(work)
    env = session_env(display.name, home)
    app = None
    try:
        app = App(args.program, env, work)
        app.wait_event("load", "main")
        imported = app.eval("main", WAIT + """
          await until(() => document.getElementById('fileInput'));
          const bytes = Uint8Array.from(atob(%s), (c) => c.charCodeAt(0));
          const transfer = new DataTransfer();
          transfer.items.add(new File([bytes], 'example-zh-cn.xlsx'));
          const input = document.getElementById('fileInput');
          input.files = transfer.files;
          input.dispatchEvent(new Event('change', { bubbles: true }));
          await until(() => document.querySelector('#previewContent .rack-card'));
          return document.querySelector('#statusContent .status-main strong').textContent;""" % json.dumps(template))
        check(imported == "导入成功，可以生成机柜图", "the template imports in the main window (%s)" % imported)
        shoot(app, display.name, env, "main", os.path.join(work, "main-before.png"))

        # The enlarged preview as a window of its own.
        app.eval("main", "document.getElementById('previewViewport').click(); return 1;")
        preview = wait_window(app, "rack-preview-")
        shown = app.eval(preview, WAIT + """
          await until(() => document.querySelector('#popupContent .rack-card'));
          await until(() => document.getElementById('popupContent').style.transform);
          return { racks: document.querySelectorAll('#popupContent .rack-card').length, title: document.title,
                   href: location.href, transform: document.getElementById('popupContent').style.transform,
                   screen: [screen.availWidth, screen.availHeight] };""")
        check(shown["racks"] == 8 and shown["title"] == "机柜图放大预览", "the preview window shows 8 racks: %s" % shown)
        geometry = app.command("geometry", label=preview)
        check(geometry["title"] == "机柜图放大预览", "the preview sets its native title: %s" % geometry["title"])
        print("preview window", geometry, "screen", shown["screen"], flush=True)

        # The editor as a window of its own; an edit applied to the main window.
        app.eval("main", "document.getElementById('editFile').click(); return 1;")
        editor = wait_window(app, "rack-editor-")
        message = app.eval(editor, WAIT + """
          const cell = await until(() => document.querySelector('textarea[data-row="0"][data-column="1"]'));
          cell.value = '桌面编辑-1';
          cell.dispatchEvent(new Event('input', { bubbles: true }));
          document.querySelector('.delete-row[data-delete="13"]').click();
          document.getElementById('applySheet').click();
          return await until(() => {
            const text = document.getElementById('editorMessage').textContent;
            return text.startsWith('正在') ? null : text;
          });""")
        check(message == "已更新主窗口机柜图：13 台设备、7 个机柜。", "the editor applies its table: %s" % message)
        main_after = app.eval("main", """
          return { headline: document.querySelector('#statusContent .status-main strong').textContent,
                   count: document.getElementById('previewCount').textContent,
                   summary: document.querySelector('#fileSummary small').textContent,
                   titles: [...document.querySelectorAll('#previewContent .device-segment')].map((s) => s.title) };""")
        check(main_after["headline"] == "已根据编辑后的清单更新预览图" and main_after["count"] == "7 个机柜"
              and main_after["summary"].endswith("13 台设备 · 已编辑")
              and any(t.startswith("桌面编辑-1 · ") for t in main_after["titles"]),
              "the main window's diagram shows the edit: %s" % {k: v for k, v in main_after.items() if k != "titles"})
        shoot(app, display.name, env, editor, os.path.join(work, "editor.png"))

        # A language switch reaches both windows.
        app.eval("main", """
          const select = document.getElementById('language');
          select.value = 'en';
          select.dispatchEvent(new Event('change', { bubbles: true }));
          return 1;""")
        followed = {
            "preview": app.eval(preview, WAIT + "return await until(() => document.querySelector('h1').textContent === 'Enlarged rack diagram' && document.querySelector('#popupContent .preview-toolbar span').textContent);"),
            "editor": app.eval(editor, WAIT + "return await until(() => document.documentElement.lang === 'en' && document.title);"),
        }
        check(followed == {"preview": "7 racks · 13 devices", "editor": "Edit equipment list"},
              "both windows follow the language switch: %s" % followed)
        shoot(app, display.name, env, preview, os.path.join(work, "preview.png"))
        shoot(app, display.name, env, "main", os.path.join(work, "main-after.png"))
    except Exception as e:  # report and clean up
        check(False, "unexpected: %r" % e)
    finally:
        if app:
            code = app.stop()
            check(code == 0, "the program exits cleanly (status %s)" % code)
            with open(os.path.join(work, "console.log"), "w") as f:
                f.write("\n".join(app.console))
        display.close()
    print("screenshots in", work, flush=True)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
