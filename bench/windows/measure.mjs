// Secondary-window timings in Chromium, browser edition (pop-ups and BroadcastChannel), on
// the built pages with a 10,000-row device list held by the main window: the click on
// "编辑" until the editor's grid is on screen, a page turn, an apply until its result is
// shown (table written, validated and the main window refreshed), and the click on the
// diagram until the enlarged preview has scaled it.
import { serveStatic, launchBrowser } from '../../tests/e2e/harness.mjs';
import { deviceList, manyDevices, openMain, chooseFile } from '../../tests/e2e/mainwindow-support.mjs';

const repeats = Number(process.env.REPEATS ?? 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const show = (label, xs) =>
  console.log(`${label.padEnd(58)} median ${median(xs).toFixed(0)} ms  (${xs.map((t) => t.toFixed(0)).join(', ')})`);

/** Clicks in `page` and resolves with the pop-up and the wall time until `ready` holds in it. */
async function timedPopup(page, selector, ready) {
  const t0 = Date.now();
  const [popup] = await Promise.all([page.context().waitForEvent('page'), page.click(selector)]);
  await popup.waitForFunction(ready, null, { polling: 'raf', timeout: 60000 });
  await popup.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
  return { popup, ms: Date.now() - t0 };
}

const server = await serveStatic();
const browser = await launchBrowser();
try {
  const big = await deviceList(manyDevices(10000));
  const times = { editor: [], page: [], apply: [], preview: [] };
  for (let i = 0; i < repeats; i++) {
    const { page, context } = await openMain(browser, server.url);
    await chooseFile(page, 'big.xlsx', big);
    await page.waitForFunction(() => document.getElementById('previewCount').textContent === '250 个机柜', null, {
      timeout: 60000,
    });

    const opened = await timedPopup(page, '#editFile', () => document.querySelector('.editor-grid tbody tr'));
    times.editor.push(opened.ms);
    const editor = opened.popup;
    times.page.push(
      await editor.evaluate(async () => {
        const t0 = performance.now();
        document.getElementById('nextPage').click();
        await new Promise((r) => requestAnimationFrame(() => r()));
        return performance.now() - t0;
      }),
    );
    times.apply.push(
      await editor.evaluate(async () => {
        const t0 = performance.now();
        document.getElementById('applySheet').click();
        for (;;) {
          await new Promise((r) => setTimeout(r, 5));
          if (!document.getElementById('applySheet').disabled) break;
        }
        return performance.now() - t0;
      }),
    );
    if (!(await editor.textContent('#editorMessage')).includes('10000')) throw new Error('apply failed');

    const preview = await timedPopup(page, '#previewViewport', () =>
      document.getElementById('popupContent').style.transform.startsWith('scale'),
    );
    times.preview.push(preview.ms);
    await context.close();
  }
  show('10,000 rows: 编辑 click → editor grid shown', times.editor);
  show('10,000 rows: page turn → next 50 rows drawn', times.page);
  show('10,000 rows: apply → result (written, validated, refreshed)', times.apply);
  show('250 racks: diagram click → enlarged preview scaled', times.preview);
} finally {
  await browser.close();
  await server.close();
}
