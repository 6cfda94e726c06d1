// The pages produce exactly what they produced before for the same lists: preview
// fragments, the enlarged preview, the editor, the apply path, the language switch and
// the three exports, compared as digests with golden/outputs.json. After a deliberate
// change of output, record again with RECORD_OUTPUTS=1 and review the diff.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile, writeFile } from 'node:fs/promises';
import { resolve } from 'node:path';
import { serveStatic, launchBrowser } from './harness.mjs';
import { caseName, cases, collectCase, lists } from './outputs-support.mjs';

const goldenFile = resolve(import.meta.dirname, 'golden/outputs.json');
const recording = process.env.RECORD_OUTPUTS === '1';

let server;
let browser;
let bytesOf;
let golden = {};
const recorded = {};
before(async () => {
  server = await serveStatic();
  browser = await launchBrowser();
  bytesOf = await lists();
  if (!recording) golden = JSON.parse(await readFile(goldenFile, 'utf8'));
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (recording) await writeFile(goldenFile, `${JSON.stringify(recorded, null, 2)}\n`);
});

for (const entry of cases) {
  const name = caseName(entry);
  test(`outputs unchanged: ${name}`, { timeout: 600000 }, async () => {
    const got = await collectCase(browser, server.url, bytesOf, entry);
    recorded[name] = got;
    if (!recording) assert.deepEqual(got, golden[name]);
  });
}
