// Node side of the device-list benchmark: the WebAssembly core (when built) reading and
// validating the list, and the load alone in exceljs and SheetJS.
// Usage: node --no-experimental-fetch peers.mjs LIST.xlsx [velmora-core.mjs]
import { readFileSync, copyFileSync, mkdtempSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { medianMs, report } from '../common/median.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const [listPath, coreModule] = process.argv.slice(2);
const bytes = new Uint8Array(readFileSync(listPath));
const require = createRequire(join(here, '..', '..', 'package.json'));

if (coreModule) {
  const dir = mkdtempSync(join(tmpdir(), 'velmora-bench-'));
  copyFileSync(coreModule, join(dir, 'velmora-core.mjs'));
  copyFileSync(coreModule.replace(/\.mjs$/, '.wasm'), join(dir, 'velmora-core.wasm'));
  copyFileSync(join(here, '..', '..', 'wasm', 'velmora.js'), join(dir, 'velmora.js'));
  const facade = await import(pathToFileURL(join(dir, 'velmora.js')).href);
  const dl = await facade.deviceListCore();
  const settings = dl.defaultSettings();
  let devices = 0;
  report('wasm readDeviceList (node, through the facade)', await medianMs(21, () => {
    devices = dl.readDeviceList(bytes, settings).devices.length;
  }));
  if (devices !== 10000) throw new Error(`wasm read ${devices} devices`);
}

function optional(name) {
  try {
    return require(name);
  } catch {
    console.log(`${name.padEnd(48)} (not installed: npm ci)`);
    return null;
  }
}

const ExcelJS = optional('exceljs');
if (ExcelJS) {
  report('exceljs Workbook.xlsx.load (load only)', await medianMs(7, async () => {
    await new ExcelJS.Workbook().xlsx.load(bytes);
  }));
}
const XLSX = optional('xlsx');
if (XLSX) {
  report('SheetJS XLSX.read (load only)', await medianMs(7, () => {
    XLSX.read(bytes, { type: 'array' });
  }));
}
