// The page side of the PNG image and the preview fragment, in Chromium: the core draws
// through the canvas surface of the pages, and the fragment is rendered with the shared
// style sheet. The page modules are served from frontend/ (scripts/build-pages.sh copies
// the WebAssembly core into frontend/src/core/).
import { test, before } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync, mkdirSync } from 'node:fs';
import { resolve } from 'node:path';
import { browser, server, useServerAndBrowser } from './harness.mjs';

const frontend = resolve(import.meta.dirname, '../../frontend');
const outDir = resolve(import.meta.dirname, '../../test-results');

const opened = useServerAndBrowser(frontend);
let page;
before(async () => {
  assert.ok(existsSync(resolve(frontend, 'src/core/velmora-core.wasm')), 'run scripts/build-pages.sh first');
  await opened;
  page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url + 'index.html');
  // The main page has started once its status panel is built (the core is loaded).
  await page.waitForSelector('#statusContent');
  assert.deepEqual(errors, []);
});

function device(rack, type, name, start, end, extra = {}) {
  return { type, name, rack, start, end, description: '', model: '', serial: '', sourceRow: 0, ...extra };
}

// The DiagramData shape the pages hold: devices in row order, racks with devices by end U descending, types.
function diagram(devices) {
  const racks = [];
  const types = [];
  for (const d of devices) {
    let rack = racks.find((r) => r.name === d.rack);
    if (!rack) racks.push((rack = { name: d.rack, devices: [] }));
    rack.devices.push(d);
    if (!types.includes(d.type)) types.push(d.type);
  }
  for (const r of racks) r.devices.sort((a, b) => b.end - a.end);
  return { devices, racks, types };
}

function settings(overrides = {}) {
  return {
    maxU: 42, perRow: 5, colors: { 服务器: '#4F75DB', 网络设备: '#16A6A2' }, customTypes: [],
    language: 'zh-CN', descriptionMode: 'inside', showRackStats: true, ...overrides,
  };
}

test('the canvas surface draws the PNG at two pixels per unit with the diagram colours', async () => {
  // Two racks of 4 U, statistics on: W = 582, B = 56 + 128, R0 = 218, H = 218 + 184 + 32.
  const data = diagram([device('R1', '服务器', 'web', 1, 2), device('R2', '网络设备', 'sw', 4, 4)]);
  const result = await page.evaluate(async ({ data, settings }) => {
    const { exportPng } = await import('/src/png-canvas.js');
    const bytes = await exportPng(data, settings);
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const at = (x, y) => {
      const [r, g, b] = ctx.getImageData(x * 2, y * 2, 1, 1).data;
      return '#' + [r, g, b].map((v) => v.toString(16).padStart(2, '0').toUpperCase()).join('');
    };
    return {
      signature: Array.from(bytes.slice(0, 4)),
      width: bitmap.width,
      height: bitmap.height,
      points: {
        background: at(5, 5),
        swatch: at(40, 155),          // first legend swatch (服务器)
        header: at(36, 220),          // rack R1 header bar
        uCell: at(34, 218 + 56 + 30), // left U cell of U4, below its number
        emptyCell: at(100, 218 + 56 + 3),          // R1's device column at U4: free
        device: at(100, 218 + 56 + 2 * 32 + 3),    // R1 U2: the server
        device2: at(302 + 100, 218 + 56 + 3),      // R2 U4: the network device
      },
    };
  }, { data, settings: settings({ maxU: 4, perRow: 2 }) });
  assert.deepEqual(result.signature, [0x89, 0x50, 0x4e, 0x47]);
  assert.equal(result.width, 2 * 582);
  assert.equal(result.height, 2 * (218 + 184 + 32));
  assert.deepEqual(result.points, {
    background: '#FFFFFF', swatch: '#4F75DB', header: '#1B2C47', uCell: '#F1F5F9',
    emptyCell: '#F8FAFC', device: '#4F75DB', device2: '#16A6A2',
  });
});

test('the core\'s encoder and the canvas\'s write the same pixels', async () => {
  // Two rows of racks of 42 U: 1,788 pixel rows, so the core's encoder takes several bands,
  // drawn 256 rows at a time, and (to cut through every kind of drawing) 97 rows at a time;
  // read as video frames (Chromium copies them as RGBA) and with getImageData.
  const data = diagram([
    device('R1', '服务器', 'web-01', 1, 2, { description: 'first line' }), device('R1', '网络设备', 'sw', 10, 10),
    device('R2', '服务器', 'db', 40, 42), device('R3', '网络设备', 'edge', 5, 8),
  ]);
  const result = await page.evaluate(async ({ data, settings }) => {
    const { exportPng, framesReadAsRgba } = await import('/src/png-canvas.js');
    if (!(await framesReadAsRgba())) return 'Chromium does not copy frames as RGBA';
    const pixels = async (bytes) => {
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
      const ctx = canvas.getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      return { width: bitmap.width, height: bitmap.height, data: ctx.getImageData(0, 0, bitmap.width, bitmap.height).data };
    };
    const options = [{ encoder: 'canvas' }, { encoder: 'core' }, { encoder: 'core', bandRows: 97 },
      { encoder: 'core', frames: true }, { encoder: 'core', bandRows: 97, frames: true }, { encoder: 'auto' }];
    const [canvas, ...cores] = await Promise.all(options.map(async (o) => pixels(await exportPng(data, settings, o))));
    return cores.map((core) => {
      let differing = 0;
      for (let i = 0; i < canvas.data.length; i++) if (canvas.data[i] !== core.data[i]) differing++;
      return { canvas: [canvas.width, canvas.height], core: [core.width, core.height], differing };
    });
  }, { data, settings: settings({ perRow: 2 }) });
  assert.ok(Array.isArray(result), result);
  for (const r of result) {
    assert.deepEqual(r.core, r.canvas);
    assert.ok(r.canvas[1] > 512, `${r.canvas[1]} rows`);
    assert.equal(r.differing, 0);
  }
});

test('the page surface reports a missing canvas and a failed encoding in the settings language', async () => {
  const data = diagram([device('R1', '服务器', 'web', 1, 1)]);
  const messages = await page.evaluate(async ({ data, settings }) => {
    const { exportPng } = await import('/src/png-canvas.js');
    const { InputError } = await import('/src/core/velmora.js');
    const failure = async (options, s = settings) => {
      try {
        await exportPng(data, s, options);
        return 'no error';
      } catch (e) {
        return `${e instanceof InputError ? 'InputError' : 'Error'}: ${e.message}`;
      }
    };
    const blobless = (w, h) => {
      const canvas = new OffscreenCanvas(w, h);
      canvas.convertToBlob = async () => null;
      return canvas;
    };
    const nullBlob = (w, h) => {
      const canvas = document.createElement('canvas');
      canvas.width = w;
      canvas.height = h;
      canvas.toBlob = (done) => done(null);
      return canvas;
    };
    return [
      await failure({ makeCanvas: () => null }),
      await failure({ makeCanvas: () => null }, { ...settings, language: 'en' }),
      await failure({ makeCanvas: blobless }),
      await failure({ makeCanvas: nullBlob }, { ...settings, language: 'en' }),
      await failure({}, { ...settings, maxU: 61 }),
    ];
  }, { data, settings: settings() });
  assert.deepEqual(messages, [
    'Error: 当前环境无法创建图片画布。',
    'Error: Cannot create an image canvas in this environment.',
    'Error: PNG 编码失败。',
    'Error: PNG encoding failed.',
    'InputError: 机柜最大 U 数需为 1–60 的整数。',
  ]);
});

test('an image too large is refused before any canvas exists', async () => {
  const devices = [];
  for (let r = 1; r <= 26; r++) devices.push(device(`R${r}`, '服务器', `d${r}`, 1, 1));
  const outcome = await page.evaluate(async ({ data, settings }) => {
    const { exportPng } = await import('/src/png-canvas.js');
    let made = 0;
    try {
      await exportPng(data, settings, { makeCanvas: (w, h) => (made++, new OffscreenCanvas(w, h)) });
      return 'accepted';
    } catch (e) {
      return `${e.name} ${made}: ${e.message}`;
    }
  }, { data: diagram(devices), settings: settings() });
  assert.equal(outcome, 'InputError 0: 机柜图过大，无法生成单张 PNG。请减少机柜数量或每柜 U 数后重试。');
});

test('the preview fragment renders with the shared style sheet', async () => {
  const data = diagram([
    device('<b>', '服务器', 'web-01', 1, 1, { model: 'Dell', serial: 'SN1' }),
    device('<b>', '网络设备', 'core-switch', 40, 42, { model: 'Cisco' }),
    device('R2', 'Voice', 'pbx', 10, 21, { description: 'desk phones' }),
  ]);
  const view = await page.evaluate(async ({ data, settings }) => {
    const { buildPreviewMarkup } = await import('/src/core/velmora.js');
    const markup = await buildPreviewMarkup(data, settings);
    // The main page already links the style sheet; wait until it has loaded.
    const sheet = document.querySelector('link[rel=stylesheet][href$="style.css"]');
    if (!sheet.sheet) await new Promise((ok) => sheet.addEventListener('load', ok));
    document.body.innerHTML = `<div class="preview-content" id="previewContent">${markup}</div>`;
    document.body.style.margin = '16px';
    const box = (el) => el.getBoundingClientRect();
    const slots = document.querySelector('.rack-slots');
    const segments = [...slots.querySelectorAll('.device-segment')];
    return {
      empty: await buildPreviewMarkup(null, settings),
      gridWidth: box(document.querySelector('.rack-grid')).width,
      title: document.querySelector('.rack-title').textContent,
      tooltip: document.querySelector('.rack-title').title,
      slots: { width: box(slots).width, height: box(slots).height },
      segments: segments.map((s) => ({
        top: box(s).top - box(slots).top, height: box(s).height, fontSize: getComputedStyle(s).fontSize,
        lines: [...s.querySelectorAll('span')].map((x) => x.textContent), title: s.title,
      })),
      axis: [...document.querySelector('.u-axis').children].map((x) => x.textContent),
      legend: [...document.querySelectorAll('.preview-legend span')].map((x) => x.textContent),
      cardHeight: box(document.querySelector('.rack-card')).height,
    };
  }, { data, settings: settings() });
  assert.equal(view.empty, '');
  assert.equal(view.gridWidth, 706);
  assert.equal(view.title, '<b>');
  assert.equal(view.tooltip, '<b>');
  assert.deepEqual(view.slots, { width: 88, height: 293 });
  const [top, bottom] = view.segments;  // by end U: U40–U42 first
  assert.ok(Math.abs(top.top - 0) < 0.5 && Math.abs(top.height - 293 * 3 / 42) < 0.5, JSON.stringify(top));
  assert.ok(Math.abs(bottom.top - 293 * 41 / 42) < 0.5, JSON.stringify(bottom));
  assert.equal(top.fontSize, '7.29814px');
  assert.deepEqual(bottom.lines, ['Dell SN1', 'web-01']);
  assert.equal(bottom.title, 'web-01 · 服务器 · U1–U1 · Dell · SN1');
  assert.deepEqual(view.axis, ['42U', '21U', '1U']);
  assert.deepEqual(view.legend, ['服务器', '网络设备', 'Voice']);
  assert.equal(view.cardHeight, 28 + 22 + 295);

  mkdirSync(outDir, { recursive: true });
  await page.setViewportSize({ width: 760, height: 480 });
  await page.screenshot({ path: resolve(outDir, 'preview-fragment.png'), fullPage: true });

  const withoutStats = await page.evaluate(async ({ data, settings }) => {
    const { buildPreviewMarkup } = await import('/src/core/velmora.js');
    document.body.innerHTML = `<div class="preview-content">${await buildPreviewMarkup(data, settings)}</div>`;
    return {
      summaries: document.querySelectorAll('.rack-summary').length,
      cardHeight: document.querySelector('.rack-card').getBoundingClientRect().height,
    };
  }, { data, settings: settings({ showRackStats: false }) });
  assert.deepEqual(withoutStats, { summaries: 0, cardHeight: 28 + 295 });
});

test('a device list read in the page goes straight into the fragment, the PNG and the Word document', async () => {
  const { readFileSync } = await import('node:fs');
  const workbook = readFileSync(resolve(import.meta.dirname, '../../core/tests/data/devicelist/openpyxl-list.xlsx'));
  const outcome = await page.evaluate(async ({ bytes, settings }) => {
    const core = await import('/src/core/velmora.js');
    const { exportPng } = await import('/src/png-canvas.js');
    const data = await core.readDeviceList(new Uint8Array(bytes), settings);
    const markup = await core.buildPreviewMarkup(data, settings);
    const png = await exportPng(data, settings);
    const docx = await core.generateWordDocument(data, settings);
    return {
      racks: data.racks.map((r) => r.name),
      titles: [...markup.matchAll(/class="rack-title" title="([^"]*)"/g)].map((m) => m[1]),
      segments: (markup.match(/class="device-segment"/g) ?? []).length,
      devices: data.devices.length,
      png: Array.from(png.slice(0, 4)),
      docx: Array.from(docx.slice(0, 2)),
    };
  }, { bytes: Array.from(workbook), settings: settings() });
  assert.deepEqual(outcome.titles, outcome.racks);
  assert.equal(outcome.segments, outcome.devices);
  assert.deepEqual(outcome.png, [0x89, 0x50, 0x4e, 0x47]);
  assert.deepEqual(outcome.docx, [0x50, 0x4b]);
});
