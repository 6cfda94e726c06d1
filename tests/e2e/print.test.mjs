// Printing from the main window, in Chromium on the built pages: the print layout (one
// rack per page) is what a print of the page gives, the Print button follows the export
// buttons' disabled rule, and the outcome reaches the status panel in the browser edition
// and through a faked shell bridge.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { serveStatic, launchBrowser } from './harness.mjs';
import { chooseFile, openMain, readTemplate, settledHeadline } from './mainwindow-support.mjs';

let server;
let browser;
let work;
before(async () => {
  server = await serveStatic();
  browser = await launchBrowser();
  work = mkdtempSync(join(tmpdir(), 'velmora-print-'));
});
after(async () => {
  await browser?.close();
  await server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

const english = JSON.stringify({ language: 'en' });
const printDisabled = (page) => page.$eval('#printDiagram', (b) => b.disabled);

/** Pages and text of a PDF, read back by poppler. */
function readPdf(bytes, name) {
  const path = join(work, name);
  writeFileSync(path, bytes);
  const info = execFileSync('pdfinfo', [path], { encoding: 'utf8' });
  const text = execFileSync('pdftotext', ['-layout', path, '-'], { encoding: 'utf8' });
  return { path, pages: Number(/^Pages:\s+(\d+)/m.exec(info)[1]), size: /^Page size:\s+(.*) pts/m.exec(info)[1], text };
}

/** Per page, the share of its height from the first to the last row holding anything but white paper. */
function inkHeights({ path, pages }) {
  const shares = [];
  for (let page = 1; page <= pages; page++) {
    const pgm = execFileSync('pdftoppm', ['-gray', '-r', '30', '-f', `${page}`, '-l', `${page}`, '-singlefile', path]);
    const [, dims, , ] = pgm.subarray(0, 40).toString('latin1').split('\n');
    const [width, height] = dims.split(' ').map(Number);
    const start = pgm.length - width * height;
    let first = -1;
    let last = -1;
    for (let y = 0; y < height; y++) {
      const row = pgm.subarray(start + y * width, start + (y + 1) * width);
      if (row.some((v) => v < 250)) {
        if (first < 0) first = y;
        last = y;
      }
    }
    shares.push(first < 0 ? 0 : (last - first + 1) / height);
  }
  return shares;
}

test('printing the main window holding the English template gives one A4 page per rack', async () => {
  const { page, context, errors } = await openMain(browser, server.url, { storage: english });
  try {
    assert.equal(await printDisabled(page), true);
    await chooseFile(page, 'example-en.xlsx', await readTemplate('en'));
    assert.equal(await settledHeadline(page), 'Import complete; ready to export');
    assert.equal(await printDisabled(page), false);
    const label = await page.$eval('#printDiagram', (b) => b.textContent);
    assert.equal(label, 'Printrack per page');

    const pdf = await page.pdf({ format: 'A4', printBackground: true });
    const printed = readPdf(pdf, 'en.pdf');
    const { pages, size, text } = printed;
    assert.equal(pages, 8);
    assert.match(size, /^59[56](\.\d+)? x 84[23](\.\d+)?$/);  // A4, as Chromium rounds it
    // Each rack page fills the page area: the sheet's height but the two 10 mm margins
    // (93 % of A4, 92.8 % of Letter), whatever the paper.
    for (const [name, document] of [['A4', printed], ['Letter', readPdf(await page.pdf({ format: 'Letter', printBackground: true }), 'letter.pdf')]]) {
      assert.equal(document.pages, 8, name);
      const shares = inkHeights(document);
      assert.ok(Math.min(...shares) > 0.9, `${name}: ${shares.map((v) => v.toFixed(2))}`);
    }
    for (const expected of ['Data Center Rack Diagram', 'Rack 1', 'Rack 8', 'Device 14', 'Equipment type legend']) {
      assert.ok(text.includes(expected), expected);
    }
    // Nothing of the window itself is printed.
    assert.ok(!text.includes('Import equipment list'), 'the window chrome is hidden in print');

    // The layout follows the settings: a language switch relays the pages out.
    await page.$eval('#language', (select) => {
      select.value = 'zh-CN';
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await page.waitForFunction(() => document.documentElement.lang === 'zh-CN');
    const zh = readPdf(await page.pdf({ format: 'A4' }), 'zh.pdf');
    assert.equal(zh.pages, 8);
    assert.ok(zh.text.includes('机房机柜图'), zh.text.slice(0, 200));

    // The browser edition's button opens the browser's print dialog.
    await page.evaluate(() => {
      window.__prints = 0;
      window.print = () => window.__prints++;
    });
    await page.click('#printDiagram');
    await page.waitForFunction(() => window.__prints === 1);
    assert.equal(await settledHeadline(page), '已打开打印对话框');
    assert.equal(await printDisabled(page), false);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});

test('the Print button is disabled while busy and reports the shell print outcome', async () => {
  const { page, context, errors } = await openMain(browser, server.url, { shell: true, storage: english });
  try {
    await chooseFile(page, 'example-en.xlsx', await readTemplate('en'));
    await settledHeadline(page);
    // An export waiting in its save dialog keeps the window busy.
    await page.evaluate(() => (window.__dialogAnswer = 'hold'));
    await page.click('.export-button[data-format="xlsx"]');
    await page.waitForFunction(() => typeof window.__releaseDialog === 'function');
    assert.equal(await printDisabled(page), true);
    await page.evaluate(() => window.__releaseDialog(null));
    await page.waitForFunction(() => !document.getElementById('printDiagram').disabled);

    const cases = [
      ['printed', 'Print job sent', false],
      ['cancelled', 'Printing cancelled', false],
      [{ error: 'Printer offline' }, 'Printing failed: Printer offline', true],
    ];
    for (const [answer, status, failed] of cases) {
      await page.evaluate((a) => (window.__printAnswer = a), answer);
      await page.click('#printDiagram');
      await page.waitForFunction(() => !document.getElementById('printDiagram').disabled);
      const shown = await page.textContent('#statusContent');
      assert.ok(shown.includes(status), `${JSON.stringify(answer)}: ${shown}`);
      assert.equal(await page.$eval('.status-dot', (d) => d.classList.contains('error')), failed);
    }
    const prints = await page.evaluate(() => window.__shellCalls.filter((c) => c.op === 'window.print').length);
    assert.equal(prints, 3);
    // The pages are laid out before the dialog opens: one per rack.
    assert.equal(await page.$$eval('#printLayout .print-page svg', (s) => s.length), 8);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
