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

# The host's own end-to-end harness: the program driven through its hook, and the shared
# display and environment set-up beside it.
sys.path.insert(0, os.path.join(ROOT, "host/tests/e2e"))
from desktop_session import Display, fresh_home, session_env, write_device_list  # noqa: E402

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


def printed_pages(path):
    """Pages, page size (points) and, per page, the share of the page's height from the
    first to the last row holding anything but white paper, from poppler."""
    if not os.path.exists(path):
        return 0, "", []
    info = subprocess.run(["pdfinfo", path], capture_output=True, text=True).stdout
    pages = next((int(line.split()[1]) for line in info.splitlines() if line.startswith("Pages:")), 0)
    size = next((line.split(":", 1)[1].strip() for line in info.splitlines() if line.startswith("Page size:")), "")
    shares = []
    for page in range(1, pages + 1):
        pgm = subprocess.run(["pdftoppm", "-gray", "-r", "30", "-f", str(page), "-l", str(page), "-singlefile", path],
                             capture_output=True, check=True).stdout
        magic, dims, _, pixels = pgm.split(b"\n", 3)
        width, height = map(int, dims.split())
        rows = [y for y in range(height) if min(pixels[y * width:(y + 1) * width]) < 250]
        shares.append((rows[-1] - rows[0] + 1) / height if rows else 0)
    return pages, size, shares


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", head[16:24])




def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--templates", default=os.path.join(ROOT, "frontend/templates"))
    ap.add_argument("--work", required=True)
    args = ap.parse_args()

    work = os.path.abspath(args.work)
    home = fresh_home(work, "out", "lists")
    out = os.path.join(home, "out")
    lists = os.path.join(home, "lists")
    template = os.path.join(lists, "example-zh-cn.xlsx")
    shutil.copy(os.path.join(args.templates, "example-zh-cn.xlsx"), template)
    big = os.path.join(lists, "big.xlsx")
    write_device_list(big, 10000)

    display = Display(work)
    env = session_env(display.name, home, GTK_USE_PORTAL="0")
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
        def export_status(previous=None):
            # With a previous text, waits for the status to move on from it: a click that opens
            # no dialog is only known to have been handled once the page reports something new.
            return wait_page(app, """
              const t = document.querySelector('#statusContent .status-main strong').textContent;
              return !t.startsWith('正在') && !document.getElementById('language').disabled
                && t !== %s && t;""" % json.dumps(previous))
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
        # makes it write a PDF through GTK's "Print to File" printer without the dialog, on
        # the paper the dialog would have chosen, with GTK's default margins (the printable
        # height is 93 % of an A4 sheet and of a Letter one): each rack page fills it.
        for paper, size in (("iso_a4", (595, 842)), ("na_letter", (612, 792))):
            printed = os.path.join(out, "printed-%s.pdf" % paper)
            app.command("printToFile", path=printed, paper=paper)
            click_element(app, env, "#printDiagram")
            # After the refused export the click is known to be handled once the status moves
            # on; after the first print the text stays the same, and the file tells instead.
            status = export_status(previous=status if status != "打印任务已提交" else None)
            check(status == "打印任务已提交", "%s: the print operation's outcome is reported: %r" % (paper, status))
            # The status may still be the previous print's: wait for this one's file.
            deadline = time.time() + 60
            while time.time() < deadline and not subprocess.run(["pdfinfo", printed], capture_output=True).returncode == 0:
                time.sleep(0.2)
            pages, got_size, shares = printed_pages(printed)
            check(pages == 8, "%s: the printed PDF has one page per rack of the template: %d" % (paper, pages))
            points = tuple(round(float(v)) for v in got_size.split()[0:3:2]) if got_size else ()
            check(points == size, "%s: printed on the chosen paper: %r" % (paper, got_size))
            check(shares and min(shares) > 0.9,
                  "%s: every rack page spans the printable height: %s" % (paper, ["%.2f" % v for v in shares]))
            text = subprocess.run(["pdftotext", printed, "-"], capture_output=True, text=True).stdout if pages else ""
            check("机房机柜图" in text and "机柜8" in text, "%s: the printed pages carry the title and the racks" % paper)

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
