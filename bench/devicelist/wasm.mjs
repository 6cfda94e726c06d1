// The WebAssembly core under node reading and validating the list through the facade the
// pages use, with the core call measured apart, and the earlier crossing as JSON text.
// Usage: node --no-experimental-fetch wasm.mjs LIST.xlsx velmora-core.mjs
import { readFileSync, copyFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

// Median wall time and median processor time (this process) of repeated runs, after thirty
// untimed ones: the engine compiles the module's hot functions again, optimised, on other
// threads while the first calls run (the pages do the same in warmUp at start-up), and
// that work would count in the processor time of the first measured calls. For this list
// it goes on for about 25 reads (processor time above wall time by up to 30 ms a read);
// five untimed reads left it in half of the measured ones.
async function measure(name, repeats, fn) {
  for (let i = 0; i < 30; i++) await fn();
  const wall = [];
  const cpu = [];
  for (let i = 0; i < repeats; i++) {
    const c0 = process.cpuUsage();
    const w0 = process.hrtime.bigint();
    await fn();
    wall.push(Number(process.hrtime.bigint() - w0) / 1e6);
    const c = process.cpuUsage(c0);
    cpu.push((c.user + c.system) / 1e3);
  }
  const median = (v) => v.sort((a, b) => a - b)[Math.floor(v.length / 2)];
  console.log(`${name.padEnd(48)} median ${median(wall).toFixed(3).padStart(10)} ms   cpu ${median(cpu).toFixed(3).padStart(10)} ms`);
}

const here = dirname(fileURLToPath(import.meta.url));
const [listPath, coreModule] = process.argv.slice(2);
const bytes = new Uint8Array(readFileSync(listPath));

{
  const dir = mkdtempSync(join(tmpdir(), 'velmora-bench-'));
  copyFileSync(coreModule, join(dir, 'velmora-core.mjs'));
  copyFileSync(coreModule.replace(/\.mjs$/, '.wasm'), join(dir, 'velmora-core.wasm'));
  copyFileSync(join(here, '..', '..', 'wasm', 'velmora.js'), join(dir, 'velmora.js'));
  const facade = await import(pathToFileURL(join(dir, 'velmora.js')).href);
  const dl = await facade.deviceListCore();
  const settings = dl.defaultSettings();
  let devices = 0;
  await measure('wasm readDeviceList (node, through the facade)', 21, () => {
    devices = dl.readDeviceList(bytes, settings).devices.length;
  });
  if (devices !== 10000) throw new Error(`wasm read ${devices} devices`);
  const core = await facade.loadCore();
  const settingsText = JSON.stringify(settings);
  await measure('wasm   core call only (result packed)', 21, () => {
    const answer = core.readDeviceListPacked(bytes, settingsText);
    core.releasePackedDiagram();
    core.releaseDiagram(answer.handle);
  });
  // The earlier crossing: the whole list as JSON text, parsed by the page.
  let text = '';
  await measure('wasm   core call only (result as JSON text)', 21, () => {
    text = core.readDeviceListJson(bytes, settingsText);
    core.releaseDiagram(JSON.parse(text).handle);
  });
  await measure('wasm   JSON.parse of the result', 21, () => JSON.parse(text));
}

