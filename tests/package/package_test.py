#!/usr/bin/python3
"""The Debian package: its contents and metadata, then installed for real.

Checks build/package/velmora_<version>_<arch>.deb (made by scripts/package-deb.sh):
the files it holds, stripped binaries, Depends computed from the binaries, lintian
without errors (warnings are listed), desktop-file-validate, appstreamcli validate
--no-net, and both manual pages rendered by man -l. As root, it then installs the
package with apt-get, checks a template with /usr/bin/velmora, opens it with
/usr/bin/velmora-desktop under Xvfb (screenshot in the work folder), removes the package
again and checks that the machine's package set is what it was before.

Usage: package_test.py --template frontend/templates/example-zh-cn.xlsx --work DIR [--deb FILE]
"""
import argparse
import glob
import importlib.util
import os
import shutil
import signal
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

IDENTIFIER = "site.local.velmora"
EXPECTED_FILES = [
    "./usr/bin/velmora", "./usr/bin/velmora-desktop",
    "./usr/share/applications/%s.desktop" % IDENTIFIER,
    "./usr/share/metainfo/%s.metainfo.xml" % IDENTIFIER,
    "./usr/share/icons/hicolor/512x512/apps/%s.png" % IDENTIFIER,
    "./usr/share/icons/hicolor/48x48/apps/%s.png" % IDENTIFIER,
    "./usr/share/icons/hicolor/scalable/apps/%s.svg" % IDENTIFIER,
    "./usr/share/man/man1/velmora.1.gz", "./usr/share/man/man1/velmora-desktop.1.gz",
    "./usr/share/bash-completion/completions/velmora",
    "./usr/share/doc/velmora/copyright", "./usr/share/doc/velmora/changelog.gz",
]
# Type colours of the default settings that the template's racks show (server, network,
# storage); none of them is used by the window's own chrome.
RACK_COLOURS = {"#4F75DB": 150, "#16A6A2": 20, "#8367D9": 20}
APT = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=600"]


def run(*args, **kw):
    return subprocess.run(args, capture_output=True, text=True, timeout=kw.pop("timeout", 300), **kw)


def installed_packages():
    out = run("dpkg-query", "-W", "-f", "${Package}:${Architecture} ${Version} ${db:Status-Abbrev}\n").stdout
    return {line.split()[0]: line for line in out.splitlines() if line.split()[-1:] != ["un"]}


def colour_pixels(shot, colour):
    """How many pixels of the screenshot are (nearly) the colour."""
    out = run("/usr/bin/convert", shot, "-fuzz", "4%", "-fill", "black", "+opaque", colour, "-fill", "white", "-opaque",
              colour, "-format", "%[fx:mean*w*h]", "info:").stdout.strip()
    return int(float(out or 0))


def check_contents(deb, work, version):
    listing = run("dpkg-deb", "-c", deb).stdout
    paths = {line.split()[-1] if " -> " not in line else line.split()[-3] for line in listing.splitlines()}
    missing = [p for p in EXPECTED_FILES if p not in paths]
    check(not missing, "the package holds the programs, desktop entry, icons, metainfo, manual pages, "
                       "completion, copyright and changelog (missing: %s)" % missing)
    fields = {f: run("dpkg-deb", "-f", deb, f).stdout.strip() for f in ("Package", "Version", "Depends")}
    check(fields["Package"] == "velmora" and fields["Version"] == version,
          "package velmora, version %s as the program prints it (got %s %s)" % (version, fields["Package"],
                                                                              fields["Version"]))
    check(all(lib in fields["Depends"] for lib in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libc6")),
          "Depends computed from the binaries names WebKitGTK, GTK and libc: %s" % fields["Depends"])

    tree = os.path.join(work, "tree")
    shutil.rmtree(tree, ignore_errors=True)
    run("dpkg-deb", "-x", deb, tree)
    for binary in ("velmora", "velmora-desktop"):
        description = run("file", "-b", os.path.join(tree, "usr/bin", binary)).stdout
        check(", stripped" in description, "/usr/bin/%s is stripped: %s" % (binary, description.strip()[:100]))
    return tree


def check_metadata(deb, tree):
    r = run("lintian", "--fail-on", "error", "--display-level", ">=warning", "--tag-display-limit", "0", deb,
            timeout=600)
    tags = [line for line in r.stdout.splitlines() if line[:2] in ("E:", "W:")]
    for line in tags:
        print("     lintian: " + line)
    check(r.returncode == 0 and not any(t.startswith("E:") for t in tags),
          "lintian reports no errors (%d warnings listed above)" % sum(t.startswith("W:") for t in tags))

    desktop = os.path.join(tree, "usr/share/applications/%s.desktop" % IDENTIFIER)
    r = run("desktop-file-validate", desktop)
    problems = [line for line in (r.stdout + r.stderr).splitlines() if ": error:" in line or ": warning:" in line]
    check(r.returncode == 0 and not problems, "desktop-file-validate: no errors or warnings %s" % problems)
    with open(desktop, encoding="utf-8") as f:
        entry = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
    check(entry.get("Exec") == "velmora-desktop %f" and entry.get("StartupWMClass") == IDENTIFIER
          and entry.get("Categories") == "Office;Utility;"
          and entry.get("MimeType") == "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet;"
          and all("%s[%s]" % (k, lang) in entry for k in ("Name", "Comment") for lang in ("zh_CN", "zh_TW")),
          "the desktop entry opens .xlsx files with velmora-desktop %f, in en, zh_CN and zh_TW")

    r = run("appstreamcli", "validate", "--no-net", os.path.join(tree, "usr/share/metainfo/%s.metainfo.xml" % IDENTIFIER))
    check(r.returncode == 0, "appstreamcli validate --no-net: no errors (%s)" % (r.stdout + r.stderr).strip()[-200:])

    size = run("identify", "-format", "%wx%h", os.path.join(tree, "usr/share/icons/hicolor/512x512/apps/%s.png" % IDENTIFIER))
    check(size.stdout == "512x512", "the hicolor icon is 512 x 512 (%s)" % size.stdout)

    for page, needles in (("velmora", ["NAME", "SYNOPSIS", "EXIT STATUS", "velmora check", "Example"]),
                          ("velmora-desktop", ["NAME", "SYNOPSIS", "EXIT STATUS", "FILE.xlsx"])):
        path = os.path.join(tree, "usr/share/man/man1/%s.1.gz" % page)
        r = run("man", "--warnings", "-E", "UTF-8", "-l", path, env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING=""))
        text = r.stdout.replace("\b", "")
        check(r.returncode == 0 and not r.stderr.strip() and all(n in text for n in needles),
              "man -l renders %s(1) without warnings (%s)" % (page, r.stderr.strip()[:160]))


def install_and_run(deb, template, work):
    if os.geteuid() != 0:
        print("skip installing the package: not root (apt-get install needs root)")
        return
    if run("dpkg-query", "-W", "-f", "${db:Status-Abbrev}", "velmora").stdout.startswith("ii"):
        print("skip installing the package: a velmora package is installed on this machine already")
        return
    before = installed_packages()
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    r = run(*APT, "install", "--no-install-recommends", os.path.abspath(deb), env=env, timeout=900)
    check(r.returncode == 0, "apt-get install ./%s (%s)" % (os.path.basename(deb), r.stderr.strip()[-200:]))
    if r.returncode != 0:
        return
    added = sorted(set(installed_packages()) - set(before))
    try:
        r = run("/usr/bin/velmora", "check", template)
        check(r.returncode == 0 and "已验证 14 台设备，8 个机柜" in r.stdout,
              "/usr/bin/velmora check of the template: 14 devices in 8 racks (%r)" % r.stdout[:80])
        r = run("man", "-w", "velmora-desktop")
        check(r.stdout.strip() == "/usr/share/man/man1/velmora-desktop.1.gz", "man finds velmora-desktop(1)")
        open_installed_desktop(template, work)
    finally:
        names = [p.split(":")[0] for p in added]
        r = run(*APT, "remove", "--purge", *names, env=env, timeout=900)
        check(r.returncode == 0, "apt-get remove %s" % " ".join(names))
    after = installed_packages()
    changed = sorted(set(before.items()) ^ set(after.items()))
    check(not changed and not os.path.exists("/usr/bin/velmora-desktop"),
          "after the removal the machine's packages are as before (changed: %s)" % changed[:6])


def open_installed_desktop(template, work):
    """/usr/bin/velmora-desktop TEMPLATE under Xvfb: the 8 racks appear in its window."""
    home = os.path.join(work, "home")
    shutil.rmtree(home, ignore_errors=True)
    for d in ("data", "cache", "config", "runtime"):
        os.makedirs(os.path.join(home, d))
    os.chmod(os.path.join(home, "runtime"), 0o700)
    display = e2e.Display(work)
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "DBUS_", "WAYLAND"))}
    env.update({"DISPLAY": display.name, "DBUS_SESSION_BUS_ADDRESS": "disabled:", "GSETTINGS_BACKEND": "memory",
                "HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
                "NO_AT_BRIDGE": "1", "GDK_BACKEND": "x11"})
    proc = subprocess.Popen(["/usr/bin/velmora-desktop", template], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=open(os.path.join(work, "desktop.stderr"), "w"),
                            start_new_session=True)
    shot = os.path.join(work, "installed-desktop.png")
    try:
        deadline, pixels, window_class = time.time() + 90, {}, ""
        while time.time() < deadline and proc.poll() is None:
            time.sleep(2)
            wid = run("xdotool", "search", "--onlyvisible", "--class", IDENTIFIER, env=env).stdout.split()
            if wid:
                window_class = run("xprop", "-id", wid[0], "WM_CLASS", env=env).stdout.strip()
            run("import", "-display", display.name, "-window", "root", shot, env=env, timeout=60)
            pixels = {c: colour_pixels(shot, c) for c in RACK_COLOURS}
            if all(pixels[c] >= least for c, least in RACK_COLOURS.items()):
                break
        check(proc.poll() is None and all(pixels.get(c, 0) >= least for c, least in RACK_COLOURS.items()),
              "/usr/bin/velmora-desktop TEMPLATE shows the racks in their type colours (pixels %s; %s)" % (pixels, shot))
        check('"%s", "%s"' % (IDENTIFIER, IDENTIFIER) in window_class,
              "its window's class is the identifier, as StartupWMClass says (%s)" % window_class)
    finally:
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGTERM)
            proc.wait(15)
        display.close()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--template", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--deb")
    args = ap.parse_args()
    work = os.path.abspath(args.work)
    os.makedirs(work, exist_ok=True)
    debs = [args.deb] if args.deb else sorted(glob.glob(os.path.join(ROOT, "build/package/velmora_*.deb")))
    check(len(debs) == 1, "one package in build/package: %s" % debs)
    if len(debs) != 1:
        sys.exit(1)
    version = run(os.path.join(ROOT, "build/native/cli/velmora"), "--version").stdout.split()[-1]
    tree = check_contents(debs[0], work, version)
    check_metadata(debs[0], tree)
    install_and_run(debs[0], os.path.abspath(args.template), work)
    if e2e.FAILURES:
        print("%d failed" % len(e2e.FAILURES))
        sys.exit(1)
    print("package: all passed")


if __name__ == "__main__":
    main()
