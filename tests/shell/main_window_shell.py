#!/usr/bin/python3
"""The main window in the real desktop shell, under its own Xvfb.

Drives the test build of the program (the shipped shell plus its control hook) and the
shell's native GTK dialogs with xdotool, as a user would: clicks the drop zone, picks a
template in the file chooser, exports the PNG through the save dialog into a temporary
folder and checks the written file; prints the diagram to a PDF file (one page per rack). Also times a 10,000-row import and the PNG export
up to the save dialog.

Usage: main_window_shell.py --program build/native/host/velmora-desktop-test --work DIR
"""
import argparse
import importlib.util
import json
import os
import shutil
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "../.."))

# The host's own end-to-end harness: a private Xvfb and the program driven through its hook.
_spec = importlib.util.spec_from_file_location("run_e2e", os.path.join(ROOT, "host/tests/e2e/run_e2e.py"))
e2e = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(e2e)
check = e2e.check

WAIT_PAGE = """
for (let i = 0; i < 200 && !document.getElementById('statusContent'); i++)
  await new Promise((r) => setTimeout(r, 50));
"""


def xdotool(env, *args, timeout=30):
    return subprocess.run(["xdotool", *args], env=env, capture_output=True, text=True, timeout=timeout)


def visible_windows(env):
    return set(xdotool(env, "search", "--onlyvisible", "--name", ".*").stdout.split())


def wait_dialog(env, before, timeout=30):
    """The id and title of a window that became visible after `before` was taken."""
    deadline = time.time() + timeout
    while time.time() < deadline:
        for wid in visible_windows(env) - before:
            name = xdotool(env, "getwindowname", wid).stdout.strip()
            if name:
                return wid, name
        time.sleep(0.05)
    raise TimeoutError("no dialog appeared")


def answer_dialog(env, wid, path, select_all=False):
    """Types a full path into a GTK file dialog and confirms it."""
    # The dialog takes input once it is mapped and focused; give it a moment to settle.
    time.sleep(0.8)
    xdotool(env, "windowfocus", "--sync", wid)
    time.sleep(0.2)
    if select_all:
        xdotool(env, "key", "--window", wid, "ctrl+a")
    else:
        xdotool(env, "key", "--window", wid, "ctrl+l")
    time.sleep(0.3)
    xdotool(env, "type", "--delay", "5", path)
    time.sleep(0.3)
    xdotool(env, "key", "Return")


def click_element(app, env, selector):
    geo = app.command("geometry", label="main")
    point = app.eval("main", WAIT_PAGE + """
      const element = document.querySelector(%s);
      element.scrollIntoView({ block: 'center' });
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
      const r = element.getBoundingClientRect();
      return [r.x + r.width / 2, r.y + r.height / 2];""" % json.dumps(selector))
    x, y = int(geo["pageX"] + point[0]), int(geo["pageY"] + point[1])
    xdotool(env, "mousemove", "--sync", str(x), str(y))
    xdotool(env, "click", "1")


def wait_page(app, condition, timeout=60):
    return app.eval("main", WAIT_PAGE + """
      const until = performance.now() + %d;
      while (performance.now() < until) {
        const value = (() => { %s })();
        if (value) return value;
        await new Promise((r) => setTimeout(r, 50));
      }
      return null;""" % (timeout * 1000, condition), timeout=timeout + 10)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])


def big_list(path, rows):
    subprocess.run(["/usr/bin/python3", "-c", """
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = '设备列表'
ws.append(['设备类型', '设备名称', '机柜名称', '开始U位', '结束U位', '型号', '序列号', '设备说明'])
for i in range(int(sys.argv[2])):
    u = i % 40 + 1
    ws.append(['服务器', '设备%d' % (i + 1), '机柜%d' % (i // 40 + 1), u, u, 'M', 'S%d' % i, ''])
wb.save(sys.argv[1])
""", path, str(rows)], check=True, timeout=120)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--templates", default=os.path.join(ROOT, "frontend/templates"))
    ap.add_argument("--work", required=True)
    args = ap.parse_args()

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    for d in ("data", "cache", "config", "runtime", "out", "lists"):
        os.makedirs(os.path.join(home, d))
    os.chmod(os.path.join(home, "runtime"), 0o700)
    out = os.path.join(home, "out")
    lists = os.path.join(home, "lists")
    template = os.path.join(lists, "example-zh-cn.xlsx")
    shutil.copy(os.path.join(args.templates, "example-zh-cn.xlsx"), template)
    big = os.path.join(lists, "big.xlsx")
    big_list(big, 10000)

    display = e2e.Display(work)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
    env.update({
        "DISPLAY": display.name, "DBUS_SESSION_BUS_ADDRESS": "disabled:", "GSETTINGS_BACKEND": "memory",
        "HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11", "GTK_USE_PORTAL": "0",
    })
    measurements = {}
    app = None
    try:
        app = e2e.App(args.program, env, work)
        app.wait_event("load", "main")
        version = wait_page(app, "return document.querySelector('.version')?.textContent;")
        check(version == "版本 1.0.14", "the main page starts in the shell (%r)" % version)

        # Import by the file chooser: a click on the drop zone opens the native dialog.
        before = visible_windows(env)
        click_element(app, env, "#dropzone")
        wid, name = wait_dialog(env, before)
        answer_dialog(env, wid, template)
        count = wait_page(app, "const t = document.getElementById('previewCount').textContent; return t === '8 个机柜' && t;")
        check(count == "8 个机柜", "the template chosen in the file chooser (%r) is imported: %r" % (name, count))

        # PNG through the save dialog into the temporary folder.
        target = os.path.join(out, "rack-diagram.png")
        before = visible_windows(env)
        started = time.time()
        click_element(app, env, '.export-button[data-format="png"]')
        wid, name = wait_dialog(env, before, timeout=60)
        measurements["png_click_to_save_dialog_ms"] = round((time.time() - started) * 1000)
        answer_dialog(env, wid, target, select_all=True)
        status = wait_page(app, """
          const t = document.querySelector('#statusContent .status-main strong').textContent;
          return !t.startsWith('正在') && t;""")
        check(status == "保存成功：" + target, "the status reports the saved path: %r" % status)
        size = png_size(target) if os.path.exists(target) else None
        check(size is not None and size[0] > 0 and size[1] > 0, "the written file is a PNG image of %s pixels" % (size,))

        # Cancelling the dialog writes nothing; a path the shell refuses is reported.
        def export_status():
            return wait_page(app, """
              const t = document.querySelector('#statusContent .status-main strong').textContent;
              return !t.startsWith('正在') && !document.getElementById('language').disabled && t;""")
        before = visible_windows(env)
        click_element(app, env, '.export-button[data-format="xlsx"]')
        wid, _ = wait_dialog(env, before, timeout=60)
        time.sleep(0.8)
        xdotool(env, "windowfocus", "--sync", wid)
        xdotool(env, "key", "Escape")
        status = export_status()
        check(status == "已取消保存，文件未写入磁盘", "cancelling the save dialog is reported: %r" % status)
        before = visible_windows(env)
        click_element(app, env, '.export-button[data-format="xlsx"]')
        wid, _ = wait_dialog(env, before, timeout=60)
        wrong = os.path.join(out, "diagram.txt")
        answer_dialog(env, wid, wrong, select_all=True)
        status = export_status()
        check(status.startswith("导出失败：") and not os.path.exists(wrong),
              "a path the shell refuses is reported and nothing is written: %r" % status)

        # Printing: WebKitGTK's print operation over the print layout. The test build's hook
        # makes it write an A4 PDF through GTK's "Print to File" printer without the dialog.
        printed = os.path.join(out, "printed.pdf")
        app.command("printToFile", path=printed)
        click_element(app, env, "#printDiagram")
        status = export_status()
        check(status == "打印任务已提交", "the print operation's outcome is reported: %r" % status)
        info = subprocess.run(["pdfinfo", printed], capture_output=True, text=True).stdout if os.path.exists(printed) else ""
        pages = next((int(line.split()[1]) for line in info.splitlines() if line.startswith("Pages:")), 0)
        check(pages == 8, "the printed PDF has one page per rack of the template: %d" % pages)
        text = subprocess.run(["pdftotext", printed, "-"], capture_output=True, text=True).stdout if pages else ""
        check("机房机柜图" in text and "机柜8" in text, "the printed pages carry the title and the racks")

        # A 10,000-row list: from the dialog's answer to the fitted preview.
        before = visible_windows(env)
        click_element(app, env, "#dropzone")
        wid, _ = wait_dialog(env, before)
        app.eval("main", """
          window.__shown = new Promise((resolve) => {
            new MutationObserver((_, o) => {
              const c = document.getElementById('previewContent');
              if (c && c.style.transform && document.getElementById('previewCount').textContent === '250 个机柜') {
                o.disconnect();
                requestAnimationFrame(() => resolve(performance.now()));
              }
            }).observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
          });
          document.getElementById('fileInput').addEventListener('change', () => { window.__chosen = performance.now(); }, { once: true, capture: true });
          return true;""")
        answer_dialog(env, wid, big)
        took = app.eval("main", "const shown = await window.__shown; return shown - window.__chosen;", timeout=120)
        measurements["import_10000_rows_to_preview_ms"] = round(took)
        check(took > 0, "the 10,000-row list is shown")
    except Exception as e:  # report and clean up
        check(False, "unexpected: %r" % e)
        if app:
            try:
                print("status panel:", app.eval("main", "return document.getElementById('statusContent').innerText;", timeout=10))
            except Exception:
                pass
    finally:
        if app:
            app.stop()
        display.close()
    print("measurements:", json.dumps(measurements), flush=True)
    if app and os.environ.get("SHOW_CONSOLE"):
        print("\n".join(line for line in app.console if "PROF" in line))
    if e2e.FAILURES:
        print("%d check(s) failed" % len(e2e.FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
