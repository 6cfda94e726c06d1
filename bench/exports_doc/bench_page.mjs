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
  await page.waitForSelector('#coreCheck:not([data-state="loading"])');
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
    out.preview = await median(11, () => core.buildPreviewMarkup(racks250, settings));
    out.size = size;
    return out;
  }, { png25: benchDiagram(25), racks250: benchDiagram(250), settings: defaultSettings });
  console.log(`PNG in Chromium: ${times.size} bytes`);
  report('PNG 25 racks x 42U, Chromium (draw + encode)', times.png);
  report('PNG 25 racks x 42U, Chromium (draw only)', times.draw);
  report('preview fragment 250 racks, Chromium', times.preview);
} finally {
  await browser.close();
  await server.close();
}
