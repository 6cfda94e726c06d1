// The built main page loads the WebAssembly core in Chromium and shows its answer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { browser, server, useServerAndBrowser } from './harness.mjs';

useServerAndBrowser();

test('the main page shows the core computed in WebAssembly', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(server.url + 'index.html');
  await page.waitForSelector('.version', { state: 'attached' });
  assert.match(await page.textContent('.version'), /^版本 \d+\.\d+\.\d+$/);
  assert.deepEqual(errors, []);
  await page.close();
});
