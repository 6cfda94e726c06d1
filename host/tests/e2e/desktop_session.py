"""What every test program of the desktop program needs before it starts it: a private
Xvfb display, a fresh home folder under the test's work folder, and an environment in
which no helper daemon outlives the test and nothing is written into the real $HOME
(no session bus, in-memory GSettings, XDG folders under the test's home, X11 only).

Used by host/tests/e2e/run_e2e.py and soak.py, tests/e2e/windows_desktop.py and
tests/shell/main_window_shell.py.
"""
import os
import shutil
import subprocess

_LIST_WRITER = """
import sys, openpyxl
wb = openpyxl.Workbook(); ws = wb.active; ws.title = '设备列表'
ws.append(['设备类型', '设备名称', '机柜名称', '开始U位', '结束U位', '型号', '序列号', '设备说明'])
for i in range(int(sys.argv[2])):
    u = i % 40 + 1
    ws.append(['服务器', '设备%d' % (i + 1), '机柜%d' % (i // 40 + 1), u, u, 'M', 'S%d' % i, ''])
wb.save(sys.argv[1])
"""


class Display:
    """A fresh Xvfb display of its own."""

    def __init__(self, work, screen="1280x800x24"):
        r, w = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(w), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "xvfb.log"), "w"))
        os.close(w)
        number = b""
        while not number.endswith(b"\n"):
            chunk = os.read(r, 16)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            number += chunk
        os.close(r)
        self.name = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        self.proc.wait(10)


def fresh_home(work, *extra):
    """Empties `work` and makes work/home with the XDG folders and any `extra` folders."""
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    for d in ("data", "cache", "config", "runtime") + extra:
        os.makedirs(os.path.join(home, d))
    os.chmod(os.path.join(home, "runtime"), 0o700)
    return home


def session_env(display, home, **extra):
    """The environment of the program under test on `display` (a name such as ":5")."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
    env.update({
        "DISPLAY": display, "DBUS_SESSION_BUS_ADDRESS": "disabled:", "GSETTINGS_BACKEND": "memory",
        "HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11",
    })
    env.update(extra)
    return env


def write_device_list(path, rows, timeout=300):
    """Writes a valid device list of `rows` 1 U servers, 40 to a rack, with openpyxl (in
    Debian's python3, whatever interpreter runs the test)."""
    subprocess.run(["/usr/bin/python3", "-c", _LIST_WRITER, path, str(rows)], check=True, timeout=timeout)
