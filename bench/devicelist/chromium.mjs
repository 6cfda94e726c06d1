// The WebAssembly core in headless Chromium: a page imports the facade, fetches the list
// and times readDeviceList (wall time; the page has no processor clock).
// Usage: node chromium.mjs LIST.xlsx velmora-core.mjs
import { copyFileSync, mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchBrowser, serveStatic } from '../../tests/e2e/harness.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [listPath, coreModule] = process.argv.slice(2);
const dir = mkdtempSync(join(tmpdir(), 'velmora-bench-chromium-'));
copyFileSync(coreModule, join(dir, 'velmora-core.mjs'));
copyFileSync(coreModule.replace(/\.mjs$/, '.wasm'), join(dir, 'velmora-core.wasm'));
copyFileSync(join(here, '..', '..', 'wasm', 'velmora.js'), join(dir, 'velmora.js'));
copyFileSync(listPath, join(dir, 'list.xlsx'));
writeFileSync(join(dir, 'index.html'), `<!doctype html><meta charset="utf-8"><script type="module">
import { deviceListCore } from './velmora.js';
const dl = await deviceListCore();
const bytes = new Uint8Array(await (await fetch('list.xlsx')).arrayBuffer());
const settings = dl.defaultSettings();
const times = [];
let devices = 0;
for (let i = 0; i < 21; i++) {
  const t0 = performance.now();
  devices = dl.readDeviceList(bytes, settings).devices.length;
  times.push(performance.now() - t0);
}
times.sort((a, b) => a - b);
window.benchResult = { median: times[10], devices };
</script>`);

const server = await serveStatic(dir);
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error(`page error: ${e.message}`));
  page.on('console', (m) => m.type() === 'error' && console.error(`page: ${m.text()}`));
  await page.goto(server.url);
  const result = await page.waitForFunction(() => window.benchResult, null, { timeout: 120000 });
  const { median, devices } = await result.jsonValue();
  if (devices !== 10000) throw new Error(`read ${devices} devices`);
  console.log(`${'wasm readDeviceList (Chromium, through the facade)'.padEnd(48)} median ${median.toFixed(3).padStart(10)} ms`);
} finally {
  await browser.close();
  await server.close();
}
