// Screenshots of the main window for review: generator page with a diagram, settings
// page, collapsed and expanded sidebar, at 1280 × 800 and 480 px wide.
// Usage: node tests/e2e/screenshots.mjs [out-dir]   (after scripts/build-pages.sh)
import { mkdir } from 'node:fs/promises';
import { resolve } from 'node:path';
import { serveStatic, launchBrowser } from './harness.mjs';
import { chooseFile, openMain, readTemplate } from './mainwindow-support.mjs';

const out = resolve(process.argv[2] ?? 'build/screenshots');
await mkdir(out, { recursive: true });
const server = await serveStatic();
const browser = await launchBrowser();
try {
  for (const viewport of [
    { width: 1280, height: 800 },
    { width: 480, height: 900 },
  ]) {
    const { page, context } = await openMain(browser, server.url, { viewport });
    await chooseFile(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));
    await page.waitForFunction(() => document.getElementById('previewCount').textContent === '8 个机柜');
    await page.waitForTimeout(300);
    const shot = async (name) => {
      await page.evaluate(() => window.scrollTo(0, 0));
      return page.screenshot({ path: `${out}/${name}-${viewport.width}.png`, fullPage: viewport.width < 600 });
    };
    await shot('generator-collapsed');
    await page.click('#toggleSidebar').catch(() => page.evaluate(() => document.getElementById('toggleSidebar').click()));
    await page.waitForTimeout(400);
    await shot('generator-expanded');
    await page.click('.nav-item[data-page="settings"]');
    await page.click('#addType');
    await page.fill('.custom-type-name', 'UPS');
    await page.waitForTimeout(300);
    await shot('settings-expanded');
    await page.evaluate(() => document.getElementById('toggleSidebar').click());
    await page.waitForTimeout(400);
    await shot('settings-collapsed');
    await context.close();
  }
} finally {
  await browser.close();
  await server.close();
}
console.log(out);
