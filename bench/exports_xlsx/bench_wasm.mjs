// The drawing workbook for 10,000 devices in 250 racks through the WebAssembly core under
// node, with the same device list as the native benchmark.
// Usage: node --no-experimental-fetch bench_wasm.mjs WASM_BUILD_DIR
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { medianCpuMs, medianMs, report } from '../common/median.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const build = resolve(process.argv[2] ?? join(here, '../../build/wasm'));
const dir = mkdtempSync(join(tmpdir(), 'velmora-bench-xlsx-'));
try {
  for (const f of ['velmora-core.mjs', 'velmora-core.wasm']) copyFileSync(join(build, 'wasm', f), join(dir, f));
  copyFileSync(join(here, '../../wasm/velmora.js'), join(dir, 'velmora.js'));
  const core = await import(pathToFileURL(join(dir, 'velmora.js')).href);

  const types = ['服务器', '存储设备', '网络设备', '安全设备', '小型机', '台式机', '其他设备', 'PDU'];
  const devices = [];
  let row = 2;
  for (let r = 0; r < 250; r++)
    for (let j = 0; j < 40; j++)
      devices.push({
        type: types[(r + j) % 8], name: `dev-${r}-${j}`, rack: `R${r + 1}`, start: j + 1,
        end: j === 39 ? 42 : j + 1, description: '', model: `Model-${j % 7}`, serial: `SN${r * 40 + j}`,
        sourceRow: row++,
      });
  const data = { devices };
  const settings = {
    maxU: 42, perRow: 5, colors: {}, customTypes: [], language: 'zh-CN', descriptionMode: 'inside', showRackStats: true,
  };
  let size = 0;
  await core.generateExcelDiagram(data, settings); // load and warm up
  report('velmora wasm (node): drawing workbook bytes', await medianMs(9, async () => {
    size = (await core.generateExcelDiagram(data, settings)).length;
  }));
  report('velmora wasm (node): bytes (CPU time)', await medianCpuMs(9, () => core.generateExcelDiagram(data, settings)));
  console.log(`velmora wasm: ${size} bytes`);
} finally {
  rmSync(dir, { recursive: true, force: true });
}
