// Main window timings in Chromium, on the built pages with the shell's bridge faked:
// from choosing a 10,000-row device list to the fitted preview on screen, and from the
// click on the PNG button to the save dialog being asked for (image drawn and encoded).
import { serveStatic, launchBrowser } from '../../tests/e2e/harness.mjs';
import { deviceList, manyDevices, openMain, chooseFile } from '../../tests/e2e/mainwindow-support.mjs';

const repeats = Number(process.env.REPEATS ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

const server = await serveStatic();
const browser = await launchBrowser();
try {
  const rows = manyDevices(10000);
  // 10,000 devices, 40 per rack: 250 racks, too many for one PNG at 42 U; a list that
  // fits the image (25 racks, 1,000 devices) is used for the PNG timing.
  const big = await deviceList(rows);
  const pngList = await deviceList(rows.slice(0, 1000));
  const importTimes = [];
  const pngTimes = [];
  for (let i = 0; i < repeats; i++) {
    const { page, context } = await openMain(browser, server.url, { shell: true });
    await page.evaluate(() => {
      window.__previewShown = new Promise((resolve) => {
        const seen = () => {
          const content = document.getElementById('previewContent');
          if (content && content.style.transform) {
            requestAnimationFrame(() => resolve(performance.now()));
            return true;
          }
          return false;
        };
        new MutationObserver((_, observer) => seen() && observer.disconnect()).observe(document.body, {
          subtree: true,
          childList: true,
          attributes: true,
          attributeFilter: ['style'],
        });
      });
    });
    const started = await page.evaluate(() => performance.now());
    await chooseFile(page, 'big.xlsx', big);
    const shown = await page.evaluate(() => window.__previewShown);
    importTimes.push(shown - started);
    if ((await page.textContent('#previewCount')) !== '250 个机柜') throw new Error('big list not imported');

    await chooseFile(page, 'png.xlsx', pngList);
    await page.waitForFunction(() => document.getElementById('previewCount').textContent === '25 个机柜');
    await page.evaluate(() => {
      window.__dialogAnswer = null;
      window.__dialogAsked = new Promise((resolve) => {
        const post = window.__velmoraShell.post;
        window.__velmoraShell.post = (text) => {
          if (JSON.parse(text).op === 'dialog.save') resolve(performance.now());
          post(text);
        };
      });
    });
    const clicked = await page.evaluate(() => {
      const t = performance.now();
      document.querySelector('.export-button[data-format="png"]').click();
      return t;
    });
    const asked = await page.evaluate(() => window.__dialogAsked);
    pngTimes.push(asked - clicked);
    await context.close();
  }
  console.log(`10,000-row list chosen → preview shown (Chromium)   median ${median(importTimes).toFixed(0)} ms  (${importTimes.map((t) => t.toFixed(0)).join(', ')})`);
  console.log(`PNG click → save dialog, 25 racks × 42 U (Chromium)  median ${median(pngTimes).toFixed(0)} ms  (${pngTimes.map((t) => t.toFixed(0)).join(', ')})`);
} finally {
  await browser.close();
  await server.close();
}
