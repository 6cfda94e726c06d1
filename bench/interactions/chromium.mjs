// Every interaction of the pages with a data-centre-sized list, side by side in one run of
// headless Chromium (browser edition, real pop-ups), each as a ratio to SheetJS merely
// reading and walking the same 10,000-row file in the same page:
//   file chosen → fitted preview shown            Edit → editor grid shown
//   Apply in the editor → main diagram updated    diagram click → enlarged preview scaled
//   Excel / Word click → bytes handed over (10,000 rows, 250 racks)
//   PNG click → bytes handed over (1,000 rows, 25 racks × 42 U, 2784 × 14772 px)
// Times are wall times between page clocks (performance.timeOrigin + now), so a step that
// crosses windows is measured from the click in one to the result in the other.
// With PROFILE=1 each interaction is also traced, and the main thread's time is split
// into script, HTML parsing, style, layout, painting and garbage collection, beside the
// page's own spans (core calls, crossings, markup, insertion, fitting).
// Prints a table and, with JSON=path, writes the figures as JSON.
import { mkdir, readFile, writeFile } from 'node:fs/promises';
import { createRequire } from 'node:module';
import { loadavg } from 'node:os';
import { resolve } from 'node:path';
import { serveStatic, launchBrowser } from '../../tests/e2e/harness.mjs';
import { deviceList, manyDevices } from '../../tests/e2e/mainwindow-support.mjs';

const repeats = Number(process.env.REPEATS ?? 5);
// ONLY=preview,editor,apply,enlarged measures those rows (and the reference) alone.
const only = process.env.ONLY ? new Set(['reference', ...process.env.ONLY.split(',')]) : null;
const wanted = (key) => !only || only.has(key);
const profile = process.env.PROFILE === '1';
const pauseMs = 1000; // between rows (below)
const require = createRequire(import.meta.url);
const sheetjsPath = require.resolve('xlsx/dist/xlsx.full.min.js');
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

export const rows = [
  ['reference', 'SheetJS reads and walks the 10,000-row file', null],
  ['preview', 'file chosen → fitted preview shown', 2.0],
  ['editor', 'Edit → editor grid shown', 1.0],
  ['apply', 'Apply in the editor → main diagram updated', 2.0],
  ['enlarged', 'diagram click → enlarged preview scaled', 2.5],
  ['xlsx', 'Excel drawing workbook: click → bytes handed over', 1.5],
  ['docx', 'Word document: click → bytes handed over', 1.5],
  ['png', 'PNG 25 racks × 42 U: click → bytes handed over', 1.5],
];

// Installed before the pages' scripts: a clock shared by all windows, the download hook
// and the page's span recorder.
function instrument() {
  window.__now = () => performance.timeOrigin + performance.now();
  window.__handed = [];
  const create = URL.createObjectURL.bind(URL);
  URL.createObjectURL = (blob) => {
    window.__handed.push({ at: window.__now(), type: blob?.type ?? '', size: blob?.size ?? 0 });
    return create(blob);
  };
  /** Resolves, after the next frame is painted, once `test()` holds. */
  window.__after = (test) =>
    new Promise((resolve) => {
      const done = () => requestAnimationFrame(() => setTimeout(() => resolve(window.__now()), 0));
      if (test()) return done();
      const observer = new MutationObserver(() => {
        if (!test()) return;
        observer.disconnect();
        done();
      });
      observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    });
}

async function pageWithHooks(context, url) {
  const page = await context.newPage();
  await page.goto(url);
  return page;
}

/** Sums the main thread's self time of a trace by kind of work. */
function summariseTrace(buffer) {
  const { traceEvents } = JSON.parse(buffer.toString('utf8'));
  const kinds = {
    script: ['FunctionCall', 'EvaluateScript', 'v8.compile', 'v8.compileModule', 'RunMicrotasks', 'TimerFire',
      'FireAnimationFrame', 'EventDispatch', 'v8.callFunction', 'V8.Execute', 'v8.run', 'RunTask'],
    parseHTML: ['ParseHTML', 'ParseAuthorStyleSheet'],
    style: ['UpdateLayoutTree', 'RecalculateStyles', 'ScheduleStyleRecalculation'],
    layout: ['Layout', 'UpdateLayerTree', 'PrePaint', 'IntersectionObserverController::computeIntersections'],
    paint: ['Paint', 'PaintImage', 'Layerize', 'CompositeLayers', 'Commit', 'RasterTask'],
    gc: ['MajorGC', 'MinorGC', 'V8.GCScavenger', 'V8.GCFinalizeMC', 'BlinkGC.AtomicPhase', 'V8.GC_MC_BACKGROUND_MARKING'],
  };
  const kindOf = new Map(Object.entries(kinds).flatMap(([k, names]) => names.map((n) => [n, k])));
  const byThread = new Map();
  for (const e of traceEvents) {
    if (e.ph !== 'X' || typeof e.dur !== 'number') continue;
    const key = `${e.pid}:${e.tid}`;
    if (!byThread.has(key)) byThread.set(key, []);
    byThread.get(key).push(e);
  }
  const totals = {};
  // The processor time of every thread (its outermost events' thread durations): unlike
  // the wall times it hardly depends on what else the machine runs.
  totals['cpu, all threads'] = 0;
  for (const events of byThread.values()) {
    events.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    let end = -Infinity;
    for (const e of events) {
      if (e.ts < end) continue;
      end = e.ts + e.dur;
      totals['cpu, all threads'] += (e.tdur ?? 0) / 1000;
    }
    const stack = [];
    const self = new Map();
    for (const e of events) {
      while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
      const parent = stack.at(-1);
      if (parent) self.set(parent, (self.get(parent) ?? parent.dur) - e.dur);
      stack.push(e);
      if (!self.has(e)) self.set(e, e.dur);
    }
    for (const [e, us] of self) {
      const kind = kindOf.get(e.name);
      if (!kind) continue;
      totals[kind] = (totals[kind] ?? 0) + Math.max(0, us) / 1000;
    }
  }
  return totals;
}

let traceName = '';

async function traced(browser, page, fn) {
  if (!profile) return { ms: await fn(), trace: null };
  await page.evaluate(() => {
    window.__velmoraProfile = true;
    window.__velmoraSpans = [];
  });
  await browser.startTracing(page, {
    categories: ['devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'blink.user_timing'],
  });
  const ms = await fn();
  const buffer = await browser.stopTracing();
  // TRACE_DIR keeps every raw trace (for chrome://tracing or a closer look).
  if (process.env.TRACE_DIR) await mkdir(process.env.TRACE_DIR, { recursive: true }).then(() => writeFile(`${process.env.TRACE_DIR}/${traceName}.json`, buffer));
  return { ms, trace: summariseTrace(buffer) };
}

/** The spans the pages recorded (PROFILE=1) in every open window, summed by name. */
async function spans(context) {
  const out = {};
  for (const p of context.pages()) {
    const list = await p.evaluate(() => {
      const got = window.__velmoraSpans ?? [];
      window.__velmoraSpans = [];
      return got;
    }).catch(() => []);
    for (const [name, ms] of list) out[name] = (out[name] ?? 0) + ms;
  }
  return out;
}

/** A window's start-up after `t0` (the shared clock): page started, loaded, and its marks. */
async function windowSteps(windowPage, t0) {
  const steps = await windowPage.evaluate(() => {
    const o = performance.timeOrigin;
    const nav = performance.getEntriesByType('navigation')[0];
    const at = (key) => [key, o + (nav?.[key] ?? 0)];
    return [['page started', o], at('workerStart'), at('responseStart'), at('responseEnd'), at('domInteractive'),
      ['loaded', o + (nav?.domContentLoadedEventEnd ?? 0)],
      ...performance.getEntriesByType('mark').map((e) => [e.name, o + e.startTime])];
  });
  return steps.sort((a, b) => a[1] - b[1]).map(([name, at]) => `${name} ${(at - t0).toFixed(0)} ms`).join(', ');
}

async function setProfile(context, on) {
  for (const p of context.pages()) {
    await p.evaluate((flag) => {
      window.__velmoraProfile = flag;
      window.__velmoraSpans = [];
    }, on).catch(() => {});
  }
}

export async function measureChromium({ log = console.log } = {}) {
  // DIST serves another build of the pages (a copy of an earlier one, to compare).
  const server = await serveStatic(process.env.DIST ? resolve(process.env.DIST) : undefined);
  const browser = await launchBrowser();
  const sheetjs = await readFile(sheetjsPath, 'utf8');
  const big = await deviceList(manyDevices(10000));
  const png = await deviceList(manyDevices(1000));
  const times = Object.fromEntries(rows.map(([key]) => [key, []]));
  const breakdown = Object.fromEntries(rows.map(([key]) => [key, []]));
  try {
    for (let i = 0; i < repeats; i++) {
      const context = await browser.newContext({ viewport: { width: 1280, height: 800 }, acceptDownloads: true });
      await context.addInitScript(instrument);
      // PNG_ENCODER=core or canvas: the pages' PNG encoder to measure (the browser edition's is the canvas's).
      if (process.env.PNG_ENCODER) await context.addInitScript(`globalThis.__velmoraPngEncoder = ${JSON.stringify(process.env.PNG_ENCODER)};`);
      const page = await pageWithHooks(context, `${server.url}index.html`);
      await page.waitForSelector('#statusContent');
      await page.addScriptTag({ content: sheetjs });
      await page.evaluate(
        ([a, b]) => {
          const bytes = (s) => Uint8Array.from(atob(s), (c) => c.charCodeAt(0));
          window.__lists = { big: bytes(a), png: bytes(b) };
          window.__choose = (name) => {
            const transfer = new DataTransfer();
            transfer.items.add(new File([window.__lists[name]], `${name}.xlsx`));
            const input = document.getElementById('fileInput');
            input.files = transfer.files;
            const t0 = window.__now();
            input.dispatchEvent(new Event('change', { bubbles: true }));
            return t0;
          };
        },
        [big.toString('base64'), png.toString('base64')],
      );
      const record = async (key, fn) => {
        // A user's pause between steps: each row starts once the pages have had a second to
        // themselves, so one row's leftovers (collection, work put off until idle) do not
        // land in the next.
        await new Promise((resolve) => setTimeout(resolve, pauseMs));
        if (profile) await setProfile(context, true);
        traceName = `${key}-${i + 1}`;
        const { ms, trace } = await traced(browser, page, fn);
        times[key].push(ms);
        if (profile) {
          breakdown[key].push({ ...trace, ...(await spans(context)) });
          await setProfile(context, false);
        }
      };

      // Reference: SheetJS reads the same bytes and walks every cell, in this page.
      await record('reference', () =>
        page.evaluate(() => {
          const t0 = performance.now();
          const workbook = window.XLSX.read(window.__lists.big, { type: 'array' });
          const sheet = workbook.Sheets[workbook.SheetNames[0]];
          let cells = 0;
          for (const row of window.XLSX.utils.sheet_to_json(sheet, { header: 1 })) cells += row.length;
          if (cells < 80000) throw new Error(`SheetJS walked ${cells} cells`);
          return performance.now() - t0;
        }),
      );

      await record('preview', () =>
        page.evaluate(async () => {
          const shown = window.__after(() => {
            const c = document.getElementById('previewContent');
            return c && c.style.transform && document.getElementById('previewCount').textContent === '250 个机柜';
          });
          const t0 = window.__choose('big');
          return (await shown) - t0;
        }),
      );

      // Editor: the click in the main window until the grid is painted in the pop-up.
      // A real click (the pop-up needs the user's gesture), timed from when it reaches the
      // page: the harness's own steps before it (finding, scrolling, hit-testing the
      // button) are not the program's.
      const clickedAt = (selector) =>
        page.evaluate((s) => {
          window.__clicked = new Promise((resolve) =>
            document.querySelector(s).addEventListener('click', () => resolve(window.__now()), { capture: true, once: true }),
          );
        }, selector);
      let editor;
      await record('editor', async () => {
        await clickedAt('#editFile');
        [editor] = await Promise.all([context.waitForEvent('page'), page.click('#editFile')]);
        const shown = await editor.evaluate(() => window.__after(() => document.querySelector('.editor-grid tbody tr')));
        const clicked = await page.evaluate(() => window.__clicked);
        if (profile) log(`    editor, after the click: ${await windowSteps(editor, clicked)}, shown ${(shown - clicked).toFixed(0)} ms`);
        return shown - clicked;
      });

      await record('apply', async () => {
        const shown = page.evaluate(() => {
          const before = document.getElementById('previewContent');
          return window.__after(() => {
            const c = document.getElementById('previewContent');
            return c && c !== before && c.style.transform && document.querySelector('#statusContent strong')?.textContent === '已根据编辑后的清单更新预览图';
          });
        });
        const t0 = await editor.evaluate(() => {
          const t = window.__now();
          document.getElementById('applySheet').click();
          return t;
        });
        return (await shown) - t0;
      });
      await editor.waitForFunction(() => document.getElementById('editorMessage').textContent.includes('10000'));
      await editor.close();

      await record('enlarged', async () => {
        await clickedAt('#previewViewport');
        const [preview] = await Promise.all([context.waitForEvent('page'), page.click('#previewViewport')]);
        const shown = await preview.evaluate(() =>
          window.__after(() => document.getElementById('popupContent')?.style.transform.startsWith('scale')),
        );
        const t0 = await page.evaluate(() => window.__clicked);
        const count = await preview.$$eval('#popupContent .rack-card', (cards) => cards.length);
        if (count !== 250) throw new Error(`enlarged preview shows ${count} racks`);
        await preview.close();
        return shown - t0;
      });

      const exportTime = (format) =>
        page.evaluate(async (key) => {
          const handed = window.__handed.length;
          const t0 = window.__now();
          document.querySelector(`.export-button[data-format="${key}"]`).click();
          while (window.__handed.length === handed) await new Promise((r) => setTimeout(r, 2));
          const got = window.__handed.at(-1);
          if (got.size < 1000) throw new Error(`${key}: ${got.size} bytes`);
          while (document.querySelector('.export-button').disabled) await new Promise((r) => setTimeout(r, 2));
          return got.at - t0;
        }, format);
      if (wanted('xlsx')) await record('xlsx', () => exportTime('xlsx'));
      if (wanted('docx')) await record('docx', () => exportTime('docx'));

      if (wanted('png')) {
        await page.evaluate(async () => {
          const shown = window.__after(() => document.getElementById('previewCount').textContent === '25 个机柜');
          window.__choose('png');
          await shown;
        });
        await record('png', () => exportTime('png'));
      }
      await context.close();
      log(`  chromium run ${i + 1}/${repeats}: ${rows.filter(([k]) => wanted(k)).map(([k]) => `${k} ${times[k].at(-1).toFixed(0)}`).join(', ')}`);
    }
  } finally {
    await browser.close();
    await server.close();
  }
  const medians = Object.fromEntries(Object.entries(times).filter(([, xs]) => xs.length).map(([k, xs]) => [k, median(xs)]));
  const parts = {};
  if (profile) {
    for (const [key, list] of Object.entries(breakdown)) {
      const names = new Set(list.flatMap((b) => Object.keys(b)));
      parts[key] = Object.fromEntries([...names].map((n) => [n, median(list.map((b) => b[n] ?? 0))]));
    }
  }
  return { medians, times, parts, load: loadavg()[0] };
}

export function printTable(title, result, goals, ref, log = console.log) {
  log(`\n${title} (load average ${result.load.toFixed(1)} at the end)`);
  log(`${'interaction'.padEnd(52)} ${'median'.padStart(9)} ${'ratio'.padStart(7)} ${'goal'.padStart(7)}  runs`);
  for (const [key, label, goal] of goals) {
    const ms = result.medians[key];
    if (ms === undefined) continue;
    const ratio = ref ? ms / ref : null;
    const goalText = goal === null ? '' : typeof goal === 'string' ? goal : `≤${goal.toFixed(1)}×`;
    const ratioText = key === 'reference' || ratio === null ? '' : `${ratio.toFixed(2)}×`;
    log(`${label.padEnd(52)} ${`${ms.toFixed(0)} ms`.padStart(9)} ${ratioText.padStart(7)} ${goalText.padStart(7)}  ${result.times[key].map((t) => t.toFixed(0)).join(', ')}`);
    const split = result.parts?.[key];
    if (split && Object.keys(split).length) {
      log(`    ${Object.entries(split).filter(([, v]) => v >= 0.5).sort((a, b) => b[1] - a[1]).map(([n, v]) => `${n} ${v.toFixed(0)}`).join(' · ')}`);
    }
  }
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const result = await measureChromium();
  printTable('Chromium, headless, browser edition', result, rows, result.medians.reference);
  if (process.env.JSON) await writeFile(process.env.JSON, JSON.stringify(result, null, 2));
}
