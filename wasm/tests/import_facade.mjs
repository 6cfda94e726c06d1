// Loads the built module through the facade the pages use: the facade imports
// './velmora-core.mjs' beside itself, as in the built pages, so the three files are
// copied into a fresh folder first, removed again when the test process exits.
// VELMORA_CORE_MODULE names the built module.
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

export async function importFacade(prefix = 'velmora-facade-') {
  const built = process.env.VELMORA_CORE_MODULE;
  const dir = mkdtempSync(join(tmpdir(), prefix));
  process.on('exit', () => rmSync(dir, { recursive: true, force: true }));
  copyFileSync(built, join(dir, 'velmora-core.mjs'));
  copyFileSync(built.replace(/\.mjs$/, '.wasm'), join(dir, 'velmora-core.wasm'));
  copyFileSync(join(here, '..', 'velmora.js'), join(dir, 'velmora.js'));
  return import(pathToFileURL(join(dir, 'velmora.js')).href);
}
