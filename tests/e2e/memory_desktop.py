#!/usr/bin/python3
"""Memory does not grow with use in the desktop program (under its own Xvfb).

Imports a 10,000-row list again and again, then opens the enlarged preview and the
editor and closes them again (the window manager's close request, as a user's click on
the close button sends it), round after round. The resident memory of the program and
its web processes (PSS, which shares libraries out fairly) after the last round stays
within 10 % of its level after the first round. A short run by default (the one `make test`
runs); --full runs 20 imports and 10 window rounds.

Beside it, the parts the program controls must stay exactly level: the core module's
memory (a list held by mistake grows it, and it never shrinks) and the main page's element
count. Before every reading the main page's JavaScript collector runs to the end (the
test build's web process extension, through the hook's "collect"): without it the
resident memory moved by 150 MiB and more between readings with the collector's pace.

Usage: memory_desktop.py --program build/native/host/velmora-desktop-test --work DIR [--full]
"""
import argparse
import base64
import ctypes
import json
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "host", "tests", "e2e"))
from run_e2e import App, Display, check, FAILURES  # noqa: E402
from desktop_session import write_device_list  # noqa: E402

WAIT = """
const until = async (test, ms = 120000) => {
  const end = performance.now() + ms;
  while (performance.now() < end) { const v = test(); if (v) return v; await new Promise((r) => setTimeout(r, 20)); }
  throw new Error('timed out waiting for ' + test);
};
"""


class XEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_char * 96)]


def close_window(display_name, window_id):
    """Sends WM_DELETE_WINDOW to an X window, as a window manager's close button does."""
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(display_name.encode())
    event = XEvent()
    event.type = 33  # ClientMessage
    event.window = window_id
    event.message_type = x.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    event.format = 32
    event.data[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    event.data[1] = 0  # CurrentTime
    x.XSendEvent(dpy, window_id, 0, 0, ctypes.byref(event))
    x.XFlush(dpy)
    x.XCloseDisplay(dpy)




def window_ids(env, title):
    found = subprocess.run(["xdotool", "search", "--name", "^%s$" % title], env=env, capture_output=True, text=True)
    return [int(w) for w in found.stdout.split()]


def open_and_close(app, display, env, button, prefix, ready):
    app.eval("main", "document.querySelector(%s).click(); return 1;" % json.dumps(button))
    created = app._wait(lambda m: m.get("event") == "window" and m.get("label", "").startswith(prefix), 60)
    label = created["label"]
    app.wait_event("load", label, 60)
    app.eval(label, WAIT + "await until(() => %s); return 1;" % ready, timeout=130)
    title = app.command("geometry", label=label)["title"]
    for wid in window_ids(env, title):
        close_window(display, wid)
    deadline = time.time() + 30
    while time.time() < deadline:
        if label not in app.command("windows"):
            return True
        time.sleep(0.2)
    return False


def settle(app):
    """The program's memory once the closed windows' web processes have gone, the spare view
    for the next window is ready (two web processes: the main window's and the spare's), and
    the main page's collector has run and freed memory went back."""
    deadline = time.time() + 30
    while time.time() < deadline and not (app.command("spare") and len(app.web_processes()) == 2):
        time.sleep(0.2)
    app.command("collect", label="main")
    time.sleep(1.0)
    app.command("collect", label="main")
    time.sleep(1.0)
    return app.memory_kib()


# What the page holds that the program controls: the core module's memory (MiB; it never
# shrinks, so a list kept by mistake shows as growth) and the main page's element count.
HELD = """return { wasm: (window.__wasmMemories ?? []).reduce((n, m) => n + (m.buffer.byteLength >> 20), 0),
                  elements: document.getElementsByTagName('*').length };"""


def check_held(held, what):
    check(held[-1]["wasm"] <= held[0]["wasm"] * 1.1 and held[-1]["elements"] == held[0]["elements"],
          "the core's memory and the page's elements stay level over %s: %s" % (
              what, ", ".join("%d MiB/%d" % (h["wasm"], h["elements"]) for h in held)))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--full", action="store_true")
    args = ap.parse_args()
    imports, rounds = (20, 10) if args.full else (5, 4)

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    for d in ("data", "cache", "config", "runtime"):
        os.makedirs(os.path.join(home, d))
    os.chmod(os.path.join(home, "runtime"), 0o700)
    big = os.path.join(work, "big.xlsx")
    write_device_list(big, 10000)

    display = Display(work)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
    env.update({
        "DISPLAY": display.name, "DBUS_SESSION_BUS_ADDRESS": "disabled:", "GSETTINGS_BACKEND": "memory",
        "HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
    })
    app = None
    try:
        app = App(args.program, env, work)
        app.wait_event("load", "main")
        app.eval("main", WAIT + """
          await until(() => document.getElementById('fileInput'));
          window.__big = Uint8Array.from(atob(%s), (c) => c.charCodeAt(0));
          return 1;""" % json.dumps(base64.b64encode(open(big, "rb").read()).decode()))
        levels = []
        held = []
        for n in range(1, imports + 1):
            # Read once the window has also read the list's table for the editor, which it
            # does when idle after an import and keeps while the list is held.
            app.eval("main", WAIT + """
              const transfer = new DataTransfer();
              transfer.items.add(new File([window.__big], 'big-%d.xlsx'));
              const input = document.getElementById('fileInput');
              input.files = transfer.files;
              const chosen = performance.now();
              input.dispatchEvent(new Event('change', { bubbles: true }));
              await until(() => document.querySelector('#fileSummary strong')?.textContent === 'big-%d.xlsx'
                && document.getElementById('previewContent')?.style.transform
                && performance.getEntriesByName('main: table read').some((e) => e.startTime > chosen));
              return 1;""" % (n, n), timeout=130)
            levels.append(settle(app)["pss"])
            held.append(app.eval("main", HELD))
        check_held(held, "%d imports" % imports)
        check(levels[-1] <= levels[0] * 1.1,
              "memory after %d imports stays within 10%% of the first: %s MiB"
              % (imports, [round(v / 1024) for v in levels]))

        windows = []
        for _ in range(rounds):
            closed = open_and_close(app, display.name, env, "#previewViewport", "rack-preview-",
                                    "document.getElementById('popupContent')?.style.transform")
            closed = open_and_close(app, display.name, env, "#editFile", "rack-editor-",
                                    "document.querySelector('.editor-grid tbody tr')") and closed
            check(closed, "the preview and the editor window close")
            windows.append(settle(app)["pss"])
            held.append(app.eval("main", HELD))
        check_held(held[imports:], "%d window rounds" % rounds)
        check(windows[-1] <= windows[0] * 1.1,
              "memory after %d window rounds stays within 10%% of the first: %s MiB"
              % (rounds, [round(v / 1024) for v in windows]))
    except Exception as e:  # report and clean up
        check(False, "unexpected: %r" % e)
    finally:
        if app:
            app.stop()
        display.close()
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
