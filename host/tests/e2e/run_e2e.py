#!/usr/bin/python3
"""End-to-end test of the desktop program under its own Xvfb.

Starts the test build of the program (the shipped shell plus a control hook on
standard input), checks that the main page comes from the embedded files and runs the
WebAssembly core, calls commands and shell operations through the bridge, opens a
second window and delivers an event to it, drags a file onto a drop zone, takes a
screenshot and records start-up time, memory and the 5 MB save.
"""
import argparse
import json
import os
import queue
import signal
import subprocess
import sys
import threading
import time

from desktop_session import Display, fresh_home, session_env

FAILURES = []


def check(condition, what):
    print(("ok   " if condition else "FAIL ") + what, flush=True)
    if not condition:
        FAILURES.append(what)


def local_server():
    """An HTTP server on 127.0.0.1 that records every request it gets."""
    import http.server
    hits = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            hits.append(self.path)
            self.send_response(200)
            self.end_headers()
            self.wfile.write(b"reached")

        do_POST = do_GET

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, hits


class App:
    """The program under test, driven through its control hook."""

    def __init__(self, program, env, work):
        self.messages = queue.Queue()
        self.console = []
        self.events = []
        self.next_id = 0
        self.started_at = time.time()
        self.proc = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=open(os.path.join(work, "program.stderr"), "w"),
                                     env=env, text=True, bufsize=1, start_new_session=True)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            if line.startswith("@@ "):
                self.messages.put(json.loads(line[3:]))
            else:
                self.console.append(line.rstrip("\n"))
        self.messages.put({"event": "exit"})

    def _wait(self, match, timeout):
        deadline = time.time() + timeout
        while time.time() < deadline:
            for m in self.events:
                if match(m):
                    self.events.remove(m)
                    return m
            try:
                m = self.messages.get(timeout=max(0.01, deadline - time.time()))
            except queue.Empty:
                break
            self.events.append(m)
        raise TimeoutError("nothing matched in %.0f s; last console lines: %s" % (timeout, self.console[-5:]))

    def wait_event(self, event, label=None, timeout=30):
        return self._wait(lambda m: m.get("event") == event and (label is None or m.get("label") == label), timeout)

    def command(self, cmd, timeout=60, **fields):
        self.next_id += 1
        msg_id = self.next_id
        self.proc.stdin.write(json.dumps({"id": msg_id, "cmd": cmd, **fields}) + "\n")
        self.proc.stdin.flush()
        reply = self._wait(lambda m: m.get("id") == msg_id, timeout)
        if not reply["ok"]:
            raise RuntimeError("%s failed: %s" % (cmd, reply.get("error")))
        return reply.get("value")

    def eval(self, label, script, timeout=60):
        return self.command("eval", label=label, script=script, timeout=timeout)

    def processes(self):
        """The program and every process it started, with their resident memory: {pid: rss}."""
        pids = {self.proc.pid}
        out = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,rss="], capture_output=True, text=True).stdout
        rows = [tuple(int(x) for x in line.split()) for line in out.splitlines() if line.strip()]
        changed = True
        while changed:
            changed = False
            for pid, ppid, _ in rows:
                if ppid in pids and pid not in pids:
                    pids.add(pid)
                    changed = True
        return {pid: rss for pid, _, rss in rows if pid in pids}

    def web_processes(self):
        """The web processes the program started (their pids)."""
        found = []
        for pid in self.processes():
            try:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    if b"WebKitWebProcess" in f.read():
                        found.append(pid)
            except OSError:
                pass
        return found

    def web_process_environments(self):
        """The environment of each web process the program started."""
        found = []
        for pid in self.web_processes():
            try:
                with open("/proc/%d/environ" % pid, "rb") as f:
                    found.append(dict(item.decode(errors="replace").partition("=")[::2]
                                      for item in f.read().split(b"\0") if item))
            except OSError:
                pass
        return found

    def memory_kib(self):
        """Resident memory (RSS summed, and PSS, which shares libraries out fairly) of the
        program and the web processes it started."""
        processes = self.processes()
        pids = set(processes)
        pss = 0
        for pid in pids:
            try:
                with open("/proc/%d/smaps_rollup" % pid) as f:
                    pss += sum(int(line.split()[1]) for line in f if line.startswith("Pss:"))
            except OSError:
                pass
        return {"rss": sum(processes.values()), "pss": pss, "processes": len(pids)}

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.command("quit", timeout=10)
                self.proc.wait(15)
            except Exception:
                os.killpg(self.proc.pid, signal.SIGTERM)
                self.proc.wait(10)
        return self.proc.returncode


# A raw client of the bridge protocol (host/BRIDGE.md) for pages whose bridge files are
# bundled: it posts requests itself and takes its replies from the host's messages.
RAW = """
const hub = window.__velmoraShell;
if (!window.__rawBridge) {
  const pending = new Map(), events = [];
  hub.connect((m) => {
    if (m.kind === 'reply' && pending.has(m.id)) { const p = pending.get(m.id); pending.delete(m.id); m.ok ? p.res(m.value) : p.rej(m.error); }
    if (m.kind === 'event') events.push(m);
  });
  let next = 1000000000;
  window.__rawBridge = { events, call(op, fields) { const id = next++; return new Promise((res, rej) => { pending.set(id, { res, rej }); hub.post(JSON.stringify({ id, op, ...fields })); }); },
    // A message written as text (for shapes JSON.stringify cannot make); "@ID@" is its id.
    post(text) { const id = next++; return new Promise((res, rej) => { pending.set(id, { res, rej }); hub.post(text.replace('@ID@', String(id))); }); } };
}
const raw = window.__rawBridge;
const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
"""


# Waits until a stub page's logic has started (its module may still be loading at "load").
WAIT_STUB = "for (let i = 0; i < 200 && !(window.stub && window.stub.shell); i++) await new Promise((r) => setTimeout(r, 50));\n"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", required=True)
    ap.add_argument("--dist", required=True)
    ap.add_argument("--drag-source", required=True)
    ap.add_argument("--work", required=True)
    ap.add_argument("--shipped", help="the shipped program, started once without the test hook")
    args = ap.parse_args()

    work = os.path.abspath(args.work)
    home = fresh_home(work, "bin", "out")
    opened = os.path.join(work, "opened.txt")
    fake_opener = os.path.join(home, "bin", "xdg-open")
    with open(fake_opener, "w") as f:
        f.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n" % opened)
    os.chmod(fake_opener, 0o755)
    out = os.path.join(home, "out")

    display = Display(work)
    env = session_env(display.name, home, PATH=os.path.join(home, "bin") + ":" + os.environ.get("PATH", "/usr/bin:/bin"))
    measurements = {}
    app = None
    try:
        # Start-up failure: no display.
        bad = dict(env)
        bad.pop("DISPLAY")
        r = subprocess.run([args.program], env=bad, capture_output=True, text=True, timeout=30,
                           stdin=subprocess.DEVNULL)
        check(r.returncode == 101 and r.stderr.startswith("无法启动Velmora: "),
              "start-up failure reports 无法启动Velmora: … and exits 101 (got %d, %r)" % (r.returncode, r.stderr[:80]))

        # The shipped program starts, shows its window and keeps running until closed.
        if args.shipped and os.path.exists(args.shipped):
            shipped = subprocess.Popen([args.shipped], env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                       stderr=open(os.path.join(work, "shipped.stderr"), "w"), start_new_session=True)
            time.sleep(4)
            alive = shipped.poll() is None
            shot = os.path.join(work, "shipped.png")
            subprocess.run(["import", "-display", display.name, "-window", "root", shot], env=env, timeout=60)
            mean = subprocess.run(["identify", "-format", "%[fx:mean]", shot], capture_output=True,
                                  text=True).stdout.strip()
            os.killpg(shipped.pid, signal.SIGTERM)
            shipped.wait(10)
            check(alive and float(mean or 0) > 0.2, "the shipped program shows its main window (screen mean %s)" % mean)

        # The main window is fitted to a smaller monitor and centred on it.
        small = Display(work, "1024x768x24")
        try:
            fitted = App(args.program, dict(env, DISPLAY=small.name), work)
            fitted.wait_event("load", "main")
            # The page area is fitted (the menu bar comes on top of it), so the page
            # measures the fitted size itself; the window is centred with its menu bar.
            time.sleep(0.5)
            geo = fitted.command("geometry", label="main")
            inner = fitted.eval("main", "return [window.innerWidth, window.innerHeight];")
            pos = fitted.eval("main", "return [window.screenX, window.screenY];")
            check(inner == [944, 668], "on 1024 x 768 the main page measures 944 x 668: %s" % inner)
            check(geo["width"] == 944 and geo["height"] > 668 and pos == [40, (768 - geo["height"]) // 2],
                  "the main window (%sx%s with its menu bar) is centred on 1024 x 768: at %s"
                  % (geo["width"], geo["height"], pos))
            fitted.stop()
        finally:
            small.close()

        # On a tiny screen the page gets its minimum of 320 x 280, menu bar or not.
        tiny = Display(work, "360x300x24")
        try:
            fitted = App(args.program, dict(env, DISPLAY=tiny.name), work)
            fitted.wait_event("load", "main")
            time.sleep(0.5)
            inner = fitted.eval("main", "return [window.innerWidth, window.innerHeight];")
            check(inner == [320, 280], "on 360 x 300 the main page measures 320 x 280: %s" % inner)
            fitted.stop()
        finally:
            tiny.close()

        app = App(args.program, env, work)
        app.wait_event("window", "main")
        load = app.wait_event("load", "main")
        check(load["uri"] == "app://localhost/index.html", "main window opens app://localhost/index.html")

        page = app.eval("main", """
          for (let i = 0; i < 100 && !(window.__wasmLog.length && document.querySelector('#app')?.children.length); i++)
            await new Promise((r) => setTimeout(r, 100));
          await new Promise((r) => setTimeout(r, 300));
          const paint = await new Promise((resolve) => {
            const seen = [];
            new PerformanceObserver((list) => {
              for (const e of list.getEntries()) seen.push([e.name, e.startTime]);
              if (seen.some((p) => p[0] === 'first-contentful-paint')) resolve(seen);
            }).observe({ type: 'paint', buffered: true });
            setTimeout(() => resolve(seen), 5000);
          });
          return {
            title: document.title, lang: document.documentElement.lang, text: document.body.innerText.slice(0, 400),
            resources: performance.getEntriesByType('resource').map((r) => r.name),
            timeOrigin: performance.timeOrigin, paint, stub: window.stub ? window.stub.state : null,
            wasm: window.__wasmLog, coreCheck: document.getElementById('coreCheck')?.dataset.state ?? null,
            storage: (() => { try { localStorage.setItem('e2e', '1'); return localStorage.getItem('e2e'); } catch (e) { return String(e); } })(),
          };""")
        check(page["title"] != "" and page["text"].strip() != "", "main page renders (title %r)" % page["title"])
        check(all(r.startswith("app://localhost/") for r in page["resources"]), "the page loads embedded files only")
        check(any(w["ok"] for w in page["wasm"]), "the main page instantiates the WebAssembly core: %s" % page["wasm"])
        if page["stub"] is not None:
            check(page["stub"]["wasmSum"] == 5, "the WebAssembly module runs (2 + 3 = %s)" % page["stub"]["wasmSum"])
        if page["coreCheck"] is not None:
            check(page["coreCheck"] == "ready", "the main page runs the core (%s): %r" % (page["coreCheck"], page["text"][:120]))
        check(page["storage"] == "1", "Web Storage works on the page origin")
        check(os.path.isdir(os.path.join(home, "data", "site.local.velmora")),
              "Web Storage is kept under the application identifier")
        fcp = dict(page["paint"]).get("first-contentful-paint") or dict(page["paint"]).get("first-paint")
        if fcp is not None:
            measurements["start_to_first_paint_ms"] = round(page["timeOrigin"] + fcp - app.started_at * 1000)
        types = app.eval("main", """
          const out = {};
          for (const path of ['/', '/index.html', '/e2e/assets/core-St0bW4sm.wasm', '/e2e/assets/main-St0bJs01.js',
                              '/e2e/assets/style-St0bCs5a.css']) {
            const r = await fetch(path); out[path] = r.headers.get('content-type');
          }
          return out;""")
        check(types == {"/": "text/html", "/index.html": "text/html", "/e2e/assets/core-St0bW4sm.wasm": "application/wasm",
                        "/e2e/assets/main-St0bJs01.js": "text/javascript", "/e2e/assets/style-St0bCs5a.css": "text/css"},
              "content types sent as HTTP headers: %s" % types)
        measurements["memory_one_window_kib"] = app.memory_kib()

        # Without a graphics processor this user can reach, the pages are painted on the
        # processor (WebKitGTK would otherwise paint through Mesa's software OpenGL).
        nodes = [os.path.join("/dev/dri", n) for n in (os.listdir("/dev/dri") if os.path.isdir("/dev/dri") else [])
                 if n.startswith("renderD")]
        gpu = any(os.access(n, os.R_OK | os.W_OK) for n in nodes)
        painting = [e.get("WEBKIT_SKIA_ENABLE_CPU_RENDERING") for e in app.web_process_environments()]
        check(painting and all(p == (None if gpu else "1") for p in painting),
              "web processes paint on the %s: %s" % ("graphics processor" if gpu else "processor", painting))

        # Commands and shell operations from the main window.
        png = os.path.join(out, "bridge.png")
        results = app.eval("main", RAW + """
          const sig = [0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 1, 2, 3];
          return {
            saved: await settle(raw.call('invoke', { cmd: 'save_export', args: { path: %s, bytes: sig, language: 'en' } })),
            badExt: await settle(raw.call('invoke', { cmd: 'save_export', args: { path: %s, bytes: sig } })),
            mistyped: await settle(raw.call('invoke', { cmd: 'save_export', args: { path: %s, bytes: [1, 'x'] } })),
            unknown: await settle(raw.call('invoke', { cmd: 'read_file', args: {} })),
            download: await settle(raw.call('invoke', { cmd: 'open_download', args: { platform: 'macos' } })),
            badPlatform: await settle(raw.call('invoke', { cmd: 'open_download', args: { platform: 'WINDOWS' } })),
            message: await settle(raw.call('dialog.message', { args: { message: 'hi' } })),
            confirm: await settle(raw.call('dialog.confirm', { args: { message: 'hi' } })),
            close: await settle(raw.call('window.close', {})),
            readFile: await settle(raw.call('fs.readFile', { args: { path: '/etc/hostname' } })),
            fileFetch: await settle(fetch('file:///etc/hostname').then((r) => r.text())),
          };""" % (json.dumps(png), json.dumps(png + ".txt"), json.dumps(png)))
        check(results["saved"] == {"ok": True, "value": None} and open(png, "rb").read()[:8] == b"\x89PNG\r\n\x1a\n",
              "save_export through the bridge writes the file")
        check(results["badExt"] == {"ok": False, "error": "保存路径必须以 .xlsx、.docx 或 .png 结尾"},
              "save_export refusal in the default language: %s" % results["badExt"])
        check(results["mistyped"]["ok"] is False and "bytes" in results["mistyped"]["error"],
              "mistyped bytes get the shell's argument error: %s" % results["mistyped"])
        check(results["unknown"] == {"ok": False, "error": 'command "read_file" not found'}, "unknown command refused")
        check(results["badPlatform"] == {"ok": False, "error": "Unknown platform"}, "open_download: Unknown platform")
        time.sleep(0.5)
        check(results["download"] == {"ok": True, "value": None} and os.path.exists(opened)
              and open(opened).read() == "https://velmora.local.site/velmora-macos-universal.zip\n",
              "open_download starts the opener found on PATH with the macOS archive address")
        check(results["fileFetch"]["ok"] is False, "a page cannot fetch local files: %s" % results["fileFetch"])
        for op in ("message", "confirm", "close", "readFile"):
            check(results[op]["ok"] is False and "not allowed" in results[op]["error"], "%s refused: %s" % (op, results[op]))

        # Pages reach no network address: fetches, images, sockets and frames to a server
        # on this machine never arrive; the embedded files still load.
        server, hits = local_server()
        try:
            base = "http://127.0.0.1:%d" % server.server_address[1]
            net = app.eval("main", """
              const base = %s, ws = base.replace('http:', 'ws:');
              const out = {};
              out.fetch = await fetch(base + '/fetch').then((r) => 'status ' + r.status, (e) => 'refused');
              out.https = await fetch(base.replace('http:', 'https:') + '/tls').then(() => 'loaded', () => 'refused');
              out.image = await new Promise((r) => { const i = new Image(); i.onload = () => r('loaded'); i.onerror = () => r('refused'); i.src = base + '/image.png'; });
              out.socket = await new Promise((r) => { try { const s = new WebSocket(ws + '/socket'); s.onopen = () => r('open'); s.onerror = () => r('refused'); } catch (e) { r('refused'); } setTimeout(() => r('timeout'), 3000); });
              const frame = document.createElement('iframe'); frame.src = base + '/frame'; document.body.append(frame);
              const beacon = navigator.sendBeacon(base + '/beacon', 'x');
              await new Promise((r) => setTimeout(r, 1500));
              frame.remove();
              out.embedded = await fetch('/index.html').then((r) => r.status);
              return out;""" % json.dumps(base))
            time.sleep(0.5)
            check(hits == [] and net["fetch"] == "refused" and net["image"] == "refused" and net["socket"] != "open"
                  and net["embedded"] == 200,
                  "pages reach no network address (server saw %s; page saw %s)" % (hits, net))
        finally:
            server.shutdown()

        # A message nested 100,000 deep is refused; the program stays up and answers.
        deep = app.eval("main", RAW + """
          const depth = 100000;
          const text = '{"id":@ID@,"op":"event.emit","args":{"event":"deep","payload":' + '['.repeat(depth) + ']'.repeat(depth) + '}}';
          return { deep: await settle(raw.post(text)), after: await settle(raw.call('app.info', {})) };""")
        check(deep["deep"] == {"ok": False, "error": "invalid bridge message: nested deeper than 64 levels"}
              and deep["after"]["ok"] is True, "a deeply nested message is refused and the program answers on: %s" % deep)

        # A moment after a page has loaded, the shell holds a spare view for the next window
        # (its web process started); it is no window of its own.
        for _ in range(100):
            if app.command("spare"):
                break
            time.sleep(0.1)
        check(app.command("spare") is True and app.command("windows") == ["main"],
              "a spare view is made for the next window, and is no window: %s" % app.command("windows"))

        # Navigation away from the embedded pages is refused.
        app.eval("main", "location.href = 'https://example.invalid/'; window.open('https://example.invalid/'); return 1;")
        time.sleep(1.0)
        check(app.eval("main", "return location.href;") == "app://localhost/index.html", "pages cannot navigate away")
        check(app.command("windows") == ["main"], "window.open makes no window")

        # A second window, and an event delivered to it.
        created = app.eval("main", RAW + """
          window.__readyId = await raw.call('event.listen', { args: { event: 'rack-preview-ready' } });
          return settle(raw.call('window.create', { args: { label: 'rack-preview-e2e', url: 'e2e/preview.html?token=e2e',
            title: 'Enlarged rack diagram', width: 640, height: 480, resizable: true, center: true } }));""")
        check(created == {"ok": True, "value": None}, "main creates a window: %s" % created)
        app.wait_event("load", "rack-preview-e2e")
        ready = app.eval("main", """
          for (let i = 0; i < 100 && !window.__rawBridge.events.length; i++) await new Promise((r) => setTimeout(r, 50));
          return window.__rawBridge.events.map((e) => [e.event, e.payload]);""")
        check(ready == [["rack-preview-ready", {"token": "e2e"}]], "the new window announces itself: %s" % ready)
        app.eval("main", RAW + """
          return raw.call('event.emitTo', { args: { target: 'rack-preview-e2e', event: 'rack-preview-data',
            payload: { html: '<h2 id="delivered">机柜 1 – 已送达</h2>', language: 'zh-CN' } } });""")
        received = app.eval("rack-preview-e2e", WAIT_STUB + """
          for (let i = 0; i < 100 && !window.stub.state.received.length; i++) await new Promise((r) => setTimeout(r, 50));
          return window.stub.state.received;""")
        check(received == [{"html": '<h2 id="delivered">机柜 1 – 已送达</h2>', "language": "zh-CN"}],
              "the event reaches the second window: %s" % received)
        # It was made from the spare view: as cut off from the network as the main window.
        server, hits = local_server()
        try:
            net = app.eval("rack-preview-e2e", """
              const base = %s;
              return { fetch: await fetch(base + '/fetch').then((r) => 'status ' + r.status, () => 'refused'),
                       embedded: await fetch('/index.html').then((r) => r.status) };""" % json.dumps(
                "http://127.0.0.1:%d" % server.server_address[1]))
            time.sleep(0.3)
            check(hits == [] and net == {"fetch": "refused", "embedded": 200},
                  "a window made from the spare view reaches no network address (server saw %s; page saw %s)" % (hits, net))
        finally:
            server.shutdown()
        app.eval("rack-preview-e2e", WAIT_STUB + "await window.stub.shell.setWindowTitle('机柜图放大预览'); return 1;")
        check(app.command("geometry", label="rack-preview-e2e")["title"] == "机柜图放大预览", "a page sets its window title")

        # A window outside the label patterns: commands yes, shell operations no.
        app.eval("main", RAW + "return raw.call('window.create', { args: { label: 'scratch', url: 'e2e/editor.html', width: 520, height: 440, center: true } });")
        app.wait_event("load", "scratch")
        scratch = app.eval("scratch", WAIT_STUB + """
          const s = window.stub.shell;
          const settle = (p) => p.then((value) => ({ ok: true, value }), (error) => ({ ok: false, error }));
          return { title: await settle(s.setWindowTitle('x')),
                   create: await settle(s.createWindow({ label: 'rack-editor-x', url: 'e2e/editor.html' })),
                   download: await settle(s.invoke('open_download', { platform: 'windows' })) };""")
        check(scratch["title"]["ok"] is False and scratch["create"]["ok"] is False and scratch["download"]["ok"] is True,
              "a window outside the patterns may call the commands only: %s" % scratch)
        measurements["memory_three_windows_kib"] = app.memory_kib()

        # 5 MB through save_export: bridge files (bytes as base64) and the plain JSON array.
        for how, script in (("bridge_files_ms", "await window.stub.shell.invoke('save_export', { path, bytes, language: 'en' });"),
                            ("json_array_ms", "await new Promise((res, rej) => { const id = 2000000000; window.__velmoraShell.connect((m) => { if (m.id === id) m.ok ? res() : rej(m.error); }); window.__velmoraShell.post(JSON.stringify({ id, op: 'invoke', cmd: 'save_export', args: { path, bytes, language: 'en' } })); });")):
            path = os.path.join(out, "five-mb-%s.png" % how)
            took = app.eval("rack-preview-e2e", """
              const path = %s;
              const bytes = Array.from({ length: 5 * 1024 * 1024 }, (_, i) => (i * 7) & 255);
              bytes.splice(0, 8, 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A);
              const t0 = performance.now();
              %s
              return performance.now() - t0;""" % (json.dumps(path), script), timeout=120)
            data = open(path, "rb").read()
            expected = bytearray((i * 7) & 255 for i in range(5 * 1024 * 1024))
            expected[0:8] = b"\x89PNG\r\n\x1a\n"
            check(data == bytes(expected), "5 MB save (%s) writes every byte" % how)
            measurements["save_5mb_" + how] = round(took)

        # Files dragged onto the window reach the page's drop zone as files: the first one
        # only, and one over the import limit with its size but unread.
        dropped = os.path.join(out, "设备清单.xlsx")
        with open(dropped, "wb") as f:
            f.write(b"PK\x03\x04" + b"\0" * 1020)
        second = os.path.join(out, "second.xlsx")
        with open(second, "wb") as f:
            f.write(b"PK\x03\x04second")
        big = os.path.join(out, "big.xlsx")
        with open(big, "wb") as f:
            f.write(b"PK\x03\x04" + b"\0" * (21 * 1024 * 1024 - 4))
        geo = app.command("geometry", label="scratch")
        zone = app.eval("scratch", WAIT_STUB + "const r = document.getElementById('drop-zone').getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];")
        target = (int(geo["pageX"] + zone[0]), int(geo["pageY"] + zone[1]))

        def drag(*files):
            before = len(app.eval("scratch", "return window.stub.state.drops;"))
            for attempt in range(2):  # the pointer is real: a busy machine may lose the first drag
                subprocess.run([args.drag_source, str(target[0]), str(target[1]), *files], env=env, timeout=60)
                drops = app.eval("scratch", """
                  for (let i = 0; i < 40 && window.stub.state.drops.length <= %d; i++) await new Promise((r) => setTimeout(r, 50));
                  return window.stub.state.drops;""" % before)
                if len(drops) > before:
                    return drops[before:]
            return []

        drops = drag(dropped, second)
        print("drop reached the page as:", json.dumps(drops, ensure_ascii=False), flush=True)
        check(len(drops) == 1 and drops[0]["files"] == [{"name": "设备清单.xlsx", "size": 1024, "head": [80, 75, 3, 4]}],
              "the first of the files dragged onto the window reaches the drop zone as a File")
        drops = drag(big)
        check(len(drops) == 1 and drops[0]["files"] == [{"name": "big.xlsx", "size": 21 * 1024 * 1024, "head": []}],
              "a file over 20 MB reaches the page with its size, unread: %s" % drops)

        # A drag that starts inside the program, naming a local file, hands the page no file.
        secret = os.path.join(out, "secret.txt")
        with open(secret, "w") as f:
            f.write("secret")
        source = app.eval("scratch", """
          const el = document.createElement('div');
          el.id = 'inside-drag'; el.draggable = true; el.textContent = 'drag me';
          el.style.cssText = 'position:fixed;left:0;top:0;width:120px;height:40px;background:#c33;color:#fff';
          el.addEventListener('dragstart', (e) => { e.dataTransfer.setData('text/uri-list', %s); e.dataTransfer.setData('text/plain', 'x'); });
          document.body.append(el);
          const r = el.getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];""" % json.dumps("file://" + secret))
        start = (int(geo["pageX"] + source[0]), int(geo["pageY"] + source[1]))
        before = len(app.eval("scratch", "return window.stub.state.drops;"))
        steps = ["mousemove", str(start[0]), str(start[1]), "sleep", "0.3", "mousedown", "1", "sleep", "0.3"]
        for k in range(1, 21):
            steps += ["mousemove", str(start[0] + (target[0] - start[0]) * k // 20),
                      str(start[1] + (target[1] - start[1]) * k // 20), "sleep", "0.05"]
        steps += ["mousemove", str(target[0] + 1), str(target[1]), "sleep", "0.5", "mouseup", "1", "sleep", "1"]
        inside = []
        for attempt in range(2):  # a real pointer again: retried once when the drag got lost
            subprocess.run(["xdotool", *steps], env=env, timeout=60)
            inside = app.eval("scratch", "return window.stub.state.drops;")[before:]
            if inside:
                break
        print("inside drag reached the page as:", json.dumps(inside, ensure_ascii=False), flush=True)
        # The drop happens (WebKit hands the page the drag's texts), but no file comes with it.
        check(inside and all(d["files"] == [] for d in inside),
              "a drag from inside the program naming a local file hands the page no file: %s" % inside)

        # Screenshot of the whole screen, once the pages have painted.
        time.sleep(1.0)
        shot = os.path.join(work, "screenshot.png")
        subprocess.run(["import", "-display", display.name, "-window", "root", shot], env=env, timeout=60, check=True)
        check(os.path.getsize(shot) > 0, "screenshot taken: " + shot)
    except Exception as e:  # report and clean up
        check(False, "unexpected: %r" % e)
    finally:
        if app:
            code = app.stop()
            check(code == 0, "the program exits cleanly (status %s)" % code)
            with open(os.path.join(work, "console.log"), "w") as f:
                f.write("\n".join(app.console))
        display.close()

    measurements["executable_bytes"] = os.path.getsize(args.program)
    print("measurements:", json.dumps(measurements), flush=True)
    with open(os.path.join(work, "measurements.json"), "w") as f:
        json.dump(measurements, f, indent=2)
    if FAILURES:
        print("%d check(s) failed" % len(FAILURES))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
