// The browser edition with and without its service worker, on the built pages: the first
// visit until the worker has copied the whole build (install + activate), and a reload
// until the main window has rendered — from the server without a worker, from the
// worker's cache online, and from the cache with the network off. Medians of 7 runs, each
// in a fresh browser profile.
import { performance } from 'node:perf_hooks';
import { launchBrowser, serveStatic } from '../../tests/e2e/harness.mjs';

const runs = 7;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function timed(action) {
  const start = performance.now();
  await action();
  return performance.now() - start;
}

const server = await serveStatic();
const browser = await launchBrowser();
const results = { firstVisitCached: [], reloadNoWorker: [], reloadCached: [], reloadOffline: [] };
try {
  for (let i = 0; i < runs; i++) {
    const plain = await browser.newContext({ serviceWorkers: 'block' });
    const plainPage = await plain.newPage();
    await plainPage.goto(`${server.url}index.html`);
    await plainPage.waitForSelector('#statusContent');
    results.reloadNoWorker.push(await timed(async () => {
      await plainPage.reload();
      await plainPage.waitForSelector('#statusContent');
    }));
    await plain.close();

    const context = await browser.newContext();
    const page = await context.newPage();
    results.firstVisitCached.push(await timed(async () => {
      await page.goto(`${server.url}index.html`);
      await page.waitForFunction(() => navigator.serviceWorker.controller?.state === 'activated', null, { timeout: 60_000 });
    }));
    results.reloadCached.push(await timed(async () => {
      await page.reload();
      await page.waitForSelector('#statusContent');
    }));
    await context.setOffline(true);
    results.reloadOffline.push(await timed(async () => {
      await page.reload();
      await page.waitForSelector('#statusContent');
    }));
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
const labels = {
  firstVisitCached: 'first visit until the whole build is cached',
  reloadNoWorker: 'reload to the rendered main window, no worker (server)',
  reloadCached: 'reload to the rendered main window, from the cache',
  reloadOffline: 'reload to the rendered main window, network off',
};
for (const [key, values] of Object.entries(results)) {
  console.log(`${labels[key]}: median ${median(values).toFixed(0)} ms (${values.map((v) => v.toFixed(0)).join(', ')})`);
}
