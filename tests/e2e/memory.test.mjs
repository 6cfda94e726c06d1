// Memory does not grow with use: importing a 10,000-row list again and again, and opening
// and closing the enlarged preview and the editor, leaves the main page's JavaScript heap
// (measured after a full collection) within 10 % of its level after the first round.
// A short run here; MEMORY_FULL=1 runs the full 20 imports and 10 window rounds.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serveStatic, launchBrowser } from './harness.mjs';
import { deviceList, manyDevices, openMain } from './mainwindow-support.mjs';

const full = process.env.MEMORY_FULL === '1';
const importRounds = full ? 20 : 6;
const windowRounds = full ? 10 : 4;

let server;
let browser;
before(async () => {
  server = await serveStatic();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

async function heapAfterCollection(cdp) {
  // Twice: the first collection can leave what finalizers release for the second.
  await cdp.send('HeapProfiler.collectGarbage');
  await cdp.send('HeapProfiler.collectGarbage');
  return (await cdp.send('Runtime.getHeapUsage')).usedSize;
}

const mib = (bytes) => `${(bytes / 1048576).toFixed(1)} MiB`;

test('the main page heap stays level over repeated imports and window rounds', { timeout: 900000 }, async () => {
  const { page, context, errors } = await openMain(browser, server.url);
  const cdp = await context.newCDPSession(page);
  const big = await deviceList(manyDevices(10000));
  await page.evaluate((b64) => {
    window.__big = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
  }, big.toString('base64'));

  const importOnce = (round) =>
    page.evaluate(async (n) => {
      const input = document.getElementById('fileInput');
      const transfer = new DataTransfer();
      transfer.items.add(new File([window.__big], `big-${n}.xlsx`));
      input.files = transfer.files;
      input.dispatchEvent(new Event('change', { bubbles: true }));
      for (;;) {
        await new Promise((r) => setTimeout(r, 20));
        const name = document.querySelector('#fileSummary strong')?.textContent;
        if (name === `big-${n}.xlsx` && document.getElementById('previewContent')?.style.transform) return;
      }
    }, round);

  const imports = [];
  for (let round = 1; round <= importRounds; round++) {
    await importOnce(round);
    imports.push(await heapAfterCollection(cdp));
  }
  assert.equal(await page.textContent('#previewCount'), '250 个机柜');
  assert.ok(imports.at(-1) <= imports[0] * 1.1, `heap after imports: ${imports.map(mib).join(', ')}`);

  const windows = [];
  for (let round = 1; round <= windowRounds; round++) {
    const [preview] = await Promise.all([context.waitForEvent('page'), page.click('#previewViewport')]);
    await preview.waitForFunction(() => document.getElementById('popupContent').style.transform, null, { timeout: 120000 });
    await preview.close();
    const [editor] = await Promise.all([context.waitForEvent('page'), page.click('#editFile')]);
    await editor.waitForSelector('.editor-grid tbody tr', { timeout: 120000 });
    await editor.close();
    // The main window lets go of a closed pop-up's channel within a second or so.
    await page.waitForTimeout(1500);
    windows.push(await heapAfterCollection(cdp));
  }
  assert.ok(windows.at(-1) <= windows[0] * 1.1, `heap after window rounds: ${windows.map(mib).join(', ')}`);
  assert.deepEqual(errors, []);
  await context.close();
});
