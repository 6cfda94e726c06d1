// WebAssembly timings under node: the Word document for 250 racks and the preview
// fragment for 250 racks, through the facade the pages use.
import { copyFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { medianCpuMs, medianMs, report } from '../common/median.mjs';
import { benchDiagram, defaultSettings } from './fixture.mjs';

const modulePath = resolve(process.env.VELMORA_CORE_MODULE ?? 'build/wasm/wasm/velmora-core.mjs');
// The facade imports './velmora-core.mjs' beside itself, as in the built pages.
const dir = mkdtempSync(join(tmpdir(), 'velmora-bench-'));
copyFileSync(modulePath, join(dir, 'velmora-core.mjs'));
copyFileSync(modulePath.replace(/\.mjs$/, '.wasm'), join(dir, 'velmora-core.wasm'));
copyFileSync(resolve(import.meta.dirname, '../../wasm/velmora.js'), join(dir, 'velmora.js'));
const facade = await import(pathToFileURL(join(dir, 'velmora.js')).href);
const racks250 = benchDiagram(250);
const settings = defaultSettings;
await facade.loadCore();
report('preview fragment 250 racks, wasm (node)', await medianMs(11, () => facade.buildPreviewMarkup(racks250, settings)));
report('  of which the records as JSON (JS; read lists cross by handle instead)', await medianMs(11, () => facade.diagramJson(racks250).length));
// The 10,000-device list of 250 racks the import benchmark reads: 40 devices of 1 U per rack.
function tenThousand() {
  const devices = [];
  for (let i = 0; i < 10000; i++) {
    const u = (i % 40) + 1;
    devices.push({ type: i % 7 ? '服务器' : '网络设备', name: `设备${i + 1}`, rack: `机柜${Math.floor(i / 40) + 1}`,
      start: u, end: u, description: '', model: 'M', serial: `S${i}`, sourceRow: i + 2 });
  }
  const racks = [];
  for (let r = 0; r < 250; r++) {
    racks.push({ name: `机柜${r + 1}`, devices: devices.slice(r * 40, r * 40 + 40).sort((a, b) => b.end - a.end) });
  }
  return { devices, racks, types: ['网络设备', '服务器'] };
}
const list10000 = tenThousand();
if (facade.generateSvgDiagram) {
  // Node has no canvas: texts are measured by a width table (CJK one em, others 0.6 em),
  // one crossing per distinct text as in the pages.
  const measurer = {
    measureText(text, cssFont) {
      const size = Number(/ ([\d.]+)px /.exec(cssFont)[1]);
      let width = 0;
      for (const c of text) width += c.codePointAt(0) > 0xff ? 1 : 0.6;
      return width * size;
    },
  };
  const svg = () => facade.generateSvgDiagram(list10000, settings, measurer);
  const word = () => facade.generateWordDocument(list10000, settings);
  report('SVG 10,000 devices / 250 racks, wasm (node), wall', await medianMs(5, svg));
  report('Word 10,000 devices / 250 racks, wasm (node), wall', await medianMs(5, word));
  const svgCpu = await medianCpuMs(5, svg);
  const wordCpu = await medianCpuMs(5, word);
  report('SVG 10,000 devices / 250 racks, wasm (node), processor', svgCpu);
  report('Word 10,000 devices / 250 racks, wasm (node), processor', wordCpu);
  console.log(`processor time against Word in wasm: SVG ${(svgCpu / wordCpu).toFixed(2)}x`);
}
if (facade.generateWordDocument) {
  report('Word 250 racks, wasm (node)', await medianMs(5, () => facade.generateWordDocument(racks250, settings)));
}
