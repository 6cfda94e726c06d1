// Writes the three template workbooks with the core (WebAssembly build under node) into
// frontend/templates/, from where the page build embeds them with hashed names.
// Usage: node --no-experimental-fetch scripts/make-templates.mjs <core-dir> <out-dir>
import { mkdir, writeFile } from 'node:fs/promises';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const [coreDir, outDir] = process.argv.slice(2).map((p) => resolve(p));
const facade = await import(pathToFileURL(join(coreDir, 'velmora.js')).href);
await mkdir(outDir, { recursive: true });
for (const language of ['zh-CN', 'zh-TW', 'en']) {
  const bytes = await facade.templateWorkbook(language);
  const name = await facade.templateFileName(language);
  await writeFile(join(outDir, name), bytes);
}
