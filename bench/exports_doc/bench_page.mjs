// Timings in the pages: the PNG of 25 racks × 42 U drawn by the core (WebAssembly) on the
// canvas surface in Chromium and encoded by the core's encoder (bands read with
// getImageData or as video frames) and by the canvas's, and the preview fragment for 250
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
      size = (await core.generatePngDiagram(png25, settings, createCanvasSurface({ encoder: 'core', frames: true }))).length;
    });
    out.pngCanvas = await median(5, async () => {
      await core.generatePngDiagram(png25, settings, createCanvasSurface({ encoder: 'canvas' }));
    });
    const drawnSurface = (encoder, frames = false) => {
      const surface = createCanvasSurface({ encoder, frames });
      const drawn = core.diagramJson(png25);
      return loadedCore.then((c) => {
        const result = c.drawPngDiagram(drawn, JSON.stringify(settings), surface);
        if (!result.ok) throw new Error(String(result.error ?? result.issues));
        return surface;
      });
    };
    const loadedCore = core.loadCore();
    out.draw = await median(5, () => drawnSurface('core'));
    // The same drawn canvas encoded by the canvas's own encoder and by the core's (bands
    // of rows read with getImageData or copied out as video frames, encoded in
    // WebAssembly); the files must decode to the same pixels.
    const canvasSurface = await drawnSurface('canvas');
    const coreSurface = await drawnSurface('core');
    const framesSurface = await drawnSurface('core', true);
    let canvasBytes = null;
    let coreBytes = null;
    let framesBytes = null;
    out.canvasEncode = await median(5, async () => { canvasBytes = await canvasSurface.encodePng(); });
    out.coreEncode = await median(5, async () => { coreBytes = await coreSurface.encodePng(); });
    out.framesEncode = await median(5, async () => { framesBytes = await framesSurface.encodePng(); });
    out.canvasSize = canvasBytes.length;
    out.coreSize = coreBytes.length;
    const pixelsOf = async (bytes) => {
      const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
      const c = document.createElement('canvas');
      c.width = bitmap.width;
      c.height = bitmap.height;
      const g = c.getContext('2d');
      g.drawImage(bitmap, 0, 0);
      return g.getImageData(0, 0, c.width, c.height).data;
    };
    const [a, b, c] = await Promise.all([pixelsOf(canvasBytes), pixelsOf(coreBytes), pixelsOf(framesBytes)]);
    out.samePixels = a.length === b.length && a.every((v, i) => v === b[i]) && a.length === c.length && a.every((v, i) => v === c[i]);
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
  report('PNG 25 racks x 42U, Chromium (draw + encode, core encoder, bands read as frames)', times.png);
  report('PNG 25 racks x 42U, Chromium (draw + encode, canvas encoder)', times.pngCanvas);
  report('PNG 25 racks x 42U, Chromium (draw only)', times.draw);
  report('PNG 25 racks x 42U, canvas encoder (toBlob)', times.canvasEncode);
  report('PNG 25 racks x 42U, core encoder (getImageData by bands + WebAssembly)', times.coreEncode);
  report('PNG 25 racks x 42U, core encoder (bands copied out as video frames + WebAssembly)', times.framesEncode);
  console.log(`PNG bytes: canvas encoder ${times.canvasSize}, core encoder ${times.coreSize}; ` +
    `same pixels: ${times.samePixels ? 'yes' : 'NO'}`);
  report('preview fragment 250 racks, Chromium', times.preview);
  report('SVG 250 racks, Chromium (canvas measuring)', times.svg);
  report('print pages 250 racks (SVG per rack), Chromium', times.printPages);
} finally {
  await browser.close();
  await server.close();
}
