// WebAssembly timings under node: the Word document for 250 racks and the preview
// fragment for 250 racks, through the facade the pages use.
import { copyFileSync, mkdtempSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { medianMs, report } from '../common/median.mjs';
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
if (facade.generateWordDocument) {
  report('Word 250 racks, wasm (node)', await medianMs(5, () => facade.generateWordDocument(racks250, settings)));
}
