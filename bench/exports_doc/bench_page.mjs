// Timings in the pages: the PNG of 25 racks × 42 U drawn by the core (WebAssembly) on the
// canvas surface in Chromium and encoded by the canvas, and the preview fragment for 250
// racks. Needs scripts/build-pages.sh (the core copied into frontend/src/core/).
import { resolve } from 'node:path';
import { serveStatic, launchBrowser } from '../../tests/e2e/harness.mjs';
import { report } from '../common/median.mjs';
import { benchDiagram, defaultSettings } from './fixture.mjs';

const server = await serveStatic(resolve(import.meta.dirname, '../../frontend'));
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(server.url + 'index.html');
  await page.waitForSelector('#statusContent');  // the main page has started (core loaded)
  const times = await page.evaluate(async ({ png25, racks250, settings }) => {
    const { createCanvasSurface } = await import('/src/png-canvas.js');
    const core = await import('/src/core/velmora.js');
    const median = async (repeats, fn) => {
      const t = [];
      for (let i = 0; i < repeats; i++) {
        const start = performance.now();
        await fn();
        t.push(performance.now() - start);
      }
      t.sort((a, b) => a - b);
      return t[Math.floor(t.length / 2)];
    };
    let size = 0;
    const out = {};
    out.png = await median(5, async () => {
      size = (await core.generatePngDiagram(png25, settings, createCanvasSurface())).length;
    });
    out.draw = await median(5, async () => {
      const surface = createCanvasSurface();
      const drawn = (await core.loadCore()).drawPngDiagram(core.diagramJson(png25), JSON.stringify(settings), surface);
      if (!drawn.ok) throw new Error(String(drawn.error ?? drawn.issues));
    });
    // The same drawn canvas encoded by the canvas's own encoder and by the core's
    // (getImageData, then encodePng in WebAssembly).
    const surface = createCanvasSurface();
    const drawn = (await core.loadCore()).drawPngDiagram(core.diagramJson(png25), JSON.stringify(settings), surface);
    if (!drawn.ok) throw new Error(String(drawn.error ?? drawn.issues));
    const canvas = surface.canvas;
    const canvasEncode = async () =>
      new Uint8Array(await (await new Promise((done) => canvas.toBlob(done, 'image/png'))).arrayBuffer());
    const coreEncode = async () => {
      const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      return core.encodePng(pixels, canvas.width, canvas.height);
    };
    out.canvasEncode = await median(5, async () => { out.canvasSize = (await canvasEncode()).length; });
    if (typeof core.encodePng === 'function') {
      out.readPixels = await median(5, () => canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height));
      out.coreEncode = await median(5, async () => { out.coreSize = (await coreEncode()).length; });
    }
    out.preview = await median(11, () => core.buildPreviewMarkup(racks250, settings));
    const api = await import('/src/core-api.js');
    await api.startCore();
    out.svg = await median(5, async () => {
      out.svgLength = (await api.generateSvgDiagram(racks250, settings)).length;
    });
    out.printPages = await median(5, () => api.buildRackPrintPages(racks250, settings).length);
    out.size = size;
    return out;
  }, { png25: benchDiagram(25), racks250: benchDiagram(250), settings: defaultSettings });
  console.log(`PNG in Chromium: ${times.size} bytes`);
  report('PNG 25 racks x 42U, Chromium (draw + encode)', times.png);
  report('PNG 25 racks x 42U, Chromium (draw only)', times.draw);
  report('PNG 25 racks x 42U, canvas encoder (toBlob)', times.canvasEncode);
  if (times.coreEncode !== undefined) {
    report('PNG 25 racks x 42U, getImageData + core encodePng', times.coreEncode);
    report('  of which getImageData', times.readPixels);
    console.log(`PNG bytes: canvas encoder ${times.canvasSize}, core encoder ${times.coreSize}`);
  }
  report('preview fragment 250 racks, Chromium', times.preview);
  report('SVG 250 racks, Chromium (canvas measuring)', times.svg);
  report('print pages 250 racks (SVG per rack), Chromium', times.printPages);
} finally {
  await browser.close();
  await server.close();
}
