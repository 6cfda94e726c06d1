// Screenshots of the editor and preview windows for review: the editor with an edit and
// an error, in English, and narrow; the preview fitted and at actual size, and narrow.
// Usage: node tests/e2e/windows-screenshots.mjs [out-dir]   (after scripts/build-pages.sh)
import { mkdir } from 'node:fs/promises';
import { resolve } from 'node:path';
import { serveStatic, launchBrowser } from './harness.mjs';
import { openMain, readTemplate } from './mainwindow-support.mjs';
import { importList, openEditor, popupFrom, settledMessage, switchLanguage } from './windows-support.mjs';

const out = resolve(process.argv[2] ?? 'build/screenshots');
await mkdir(out, { recursive: true });
const server = await serveStatic();
const browser = await launchBrowser();
try {
  const { page, context } = await openMain(browser, server.url);
  await importList(page, 'example-zh-cn.xlsx', await readTemplate('zh-CN'));

  const preview = await popupFrom(page, '#previewViewport');
  await preview.setViewportSize({ width: 1100, height: 740 });
  await preview.waitForSelector('#popupContent .rack-card');
  await preview.waitForTimeout(300);
  await preview.screenshot({ path: `${out}/preview-fit.png` });
  await preview.click('#actualView');
  await preview.screenshot({ path: `${out}/preview-actual.png` });
  await preview.setViewportSize({ width: 460, height: 700 });
  await preview.click('#fitView');
  await preview.waitForTimeout(300);
  await preview.screenshot({ path: `${out}/preview-narrow.png` });

  const editor = await openEditor(page);
  await editor.setViewportSize({ width: 1200, height: 720 });
  await editor.fill('textarea[data-row="1"][data-column="3"]', '45');
  await editor.click('#applySheet');
  await settledMessage(editor);
  await editor.screenshot({ path: `${out}/editor-error.png` });
  await switchLanguage(page, 'en');
  await editor.waitForFunction(() => document.documentElement.lang === 'en');
  await editor.screenshot({ path: `${out}/editor-en.png` });
  await editor.setViewportSize({ width: 640, height: 500 });
  await editor.waitForTimeout(200);
  await editor.screenshot({ path: `${out}/editor-narrow.png` });
  await context.close();
} finally {
  await browser.close();
  await server.close();
}
console.log(out);
