#!/usr/bin/python3
"""velmora-desktop FILE under its own Xvfb: the program starts with the named list imported.

Starts the test build of the program (the shipped shell and command line plus its
control hook) once per case with a file on its command line and reads the main window's
status panel: a template (given as a relative path) is imported with its 8 racks; a
missing file, a folder, a file that is not a workbook, a damaged workbook and a 25 MB
workbook are each reported there, and the program stays up. Also the command line
itself: --help, --version and wrong command lines.

Usage: open_file_desktop.py --program build/native/host/velmora-desktop-test
                            --template frontend/templates/example-zh-cn.xlsx --work DIR
"""
import argparse
import importlib.util
import os
import shlex
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.abspath(os.path.join(HERE, "../.."))
# run_e2e finds its session helper (desktop_session) beside it.
sys.path.insert(0, os.path.join(ROOT, "host/tests/e2e"))
_spec = importlib.util.spec_from_file_location("run_e2e", os.path.join(ROOT, "host/tests/e2e/run_e2e.py"))
e2e = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(e2e)
check = e2e.check

# The status panel once the page has taken the opened file (or given up waiting).
READ_STATUS = """
const settled = () => {
  const s = document.getElementById('statusContent');
  return s && !/正在读取/.test(s.innerText) && (s.querySelector('.status-main.error, .status-main.success'));
};
for (let i = 0; i < 300 && !settled(); i++) await new Promise((r) => setTimeout(r, 100));
const s = document.getElementById('statusContent');
return {
  status: s ? s.innerText : null,
  error: Boolean(s && s.querySelector('.status-main.error')),
  racks: document.querySelectorAll('#previewContent .rack-card').length,
  file: document.getElementById('fileSummary')?.innerText ?? '',
};"""


def start(program, args, env, work, cwd):
    # e2e.App starts [program]; a small wrapper script passes the arguments along.
    wrapper = os.path.join(work, "program-with-args.sh")
    with open(wrapper, "w") as f:
        f.write("#!/bin/sh\ncd %s || exit 99\nexec %s\n" % (
            shlex.quote(cwd), " ".join(shlex.quote(a) for a in [program, *args])))
    os.chmod(wrapper, 0o755)
    return e2e.App(wrapper, env, work)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--template", required=True)
    ap.add_argument("--work", required=True)
    args = ap.parse_args()
    program = os.path.abspath(args.program)

    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    home = os.path.join(work, "home")
    files = os.path.join(work, "files")
    for d in ("data", "cache", "config", "runtime"):
        os.makedirs(os.path.join(home, d))
    os.chmod(os.path.join(home, "runtime"), 0o700)
    os.makedirs(os.path.join(files, "folder.xlsx"))
    shutil.copy(args.template, os.path.join(files, "racks.xlsx"))
    with open(os.path.join(files, "notes.txt"), "w") as f:
        f.write("not a workbook\n")
    with open(os.path.join(files, "damaged.xlsx"), "wb") as f:
        f.write(b"PK\x03\x04 this is no zip archive")
    with open(os.path.join(files, "huge.xlsx"), "wb") as f:
        f.truncate(25 * 1024 * 1024)  # sparse: 25 MB on paper, nothing on disk

    # The command line alone needs no display.
    for argv, status, stream, text in [
        (["--help"], 0, "stdout", "Usage: velmora-desktop [FILE.xlsx]"),
        (["-h"], 0, "stdout", "Exit status:"),
        (["--version"], 0, "stdout", "velmora-desktop "),
        (["--frobnicate"], 2, "stderr", "unknown option --frobnicate"),
        (["a.xlsx", "b.xlsx"], 2, "stderr", "at most one file"),
    ]:
        r = subprocess.run([program, *argv], capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL,
                           env={k: v for k, v in os.environ.items() if k != "DISPLAY"})
        check(r.returncode == status and text in getattr(r, stream),
              "velmora-desktop %s exits %d with %r (got %d: %r)" % (" ".join(argv), status, text, r.returncode,
                                                                   (r.stdout + r.stderr)[:120]))

    display = e2e.Display(work)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
    env.update({
        "DISPLAY": display.name, "DBUS_SESSION_BUS_ADDRESS": "disabled:", "GSETTINGS_BACKEND": "memory",
        "HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11", "LC_ALL": "C.UTF-8",
    })
    cases = [
        # (argument, expected status text, error?, racks)
        ("racks.xlsx", "导入成功，可以生成机柜图", False, 8),
        ("file://" + os.path.join(files, "racks.xlsx"), "导入成功，可以生成机柜图", False, 8),
        ("missing.xlsx", "处理失败：missing.xlsx: No such file or directory", True, 0),
        ("folder.xlsx", "处理失败：folder.xlsx: Is a directory", True, 0),
        ("notes.txt", "请选择 .xlsx 格式的 Excel 文件。", True, 0),
        ("damaged.xlsx", "无法读取 Excel 文件。请确认文件是有效的 .xlsx 格式，且未损坏或加密。", True, 0),
        ("huge.xlsx", "文件超过 20 MB，请拆分设备清单后重试。", True, 0),
    ]
    try:
        for argument, expected, error, racks in cases:
            app = start(program, [argument], env, work, files)
            try:
                app.wait_event("load", "main", timeout=90)
                got = app.eval("main", READ_STATUS, timeout=90)
                check(expected in (got["status"] or "") and got["error"] == error and got["racks"] == racks,
                      "velmora-desktop %s: status %r, %d racks (got %r, %d racks)"
                      % (argument, expected, racks, (got["status"] or "")[:160], got["racks"]))
                if argument == "racks.xlsx":
                    time.sleep(3)  # for the screenshot: the web view's first frames
                    shot = os.path.join(work, "opened-template.png")
                    subprocess.run(["import", "-display", display.name, "-window", "root", shot], env=env, timeout=60)
                    check("racks.xlsx" in got["file"], "the file card names racks.xlsx: %r" % got["file"])
                # Still up and answering after the report.
                check(app.proc.poll() is None and app.eval("main", "return 1 + 1;") == 2,
                      "velmora-desktop %s keeps running" % argument)
            finally:
                code = app.stop()
            check(code == 0, "velmora-desktop %s ends with status 0 when closed (got %s)" % (argument, code))
    finally:
        display.close()
    if e2e.FAILURES:
        print("%d failed" % len(e2e.FAILURES))
        sys.exit(1)
    print("open-file: all passed")


if __name__ == "__main__":
    main()
