// A device text holding control characters (written as _x0000_ escapes in the workbook):
// the list imports, previews and exports to Excel, Word and PNG without an error, every
// field after the odd character stays in its place, and every output shows U+FFFD where
// the control character was.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import JSZip from 'jszip';
import { serveStatic, launchBrowser } from './harness.mjs';
import { deviceList, openMain } from './mainwindow-support.mjs';
import { importList } from './windows-support.mjs';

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

/** A list whose cells carry `_x0000_` and `_x001F_` escapes, put into the saved XML. */
async function oddList() {
  const bytes = await deviceList([
    ['服务器', 'WEB(NUL)01', '机柜1', 1, 2, 'M(US)', 'S1', '说明'],
    ['网络设备', '交换机', '机柜1', 5, 5, 'X', 'S2', ''],
  ]);
  const zip = await JSZip.loadAsync(bytes);
  for (const name of Object.keys(zip.files).filter((n) => n.startsWith('xl/') && n.endsWith('.xml'))) {
    const xml = await zip.files[name].async('string');
    zip.file(name, xml.replaceAll('(NUL)', '_x0000_').replaceAll('(US)', '_x001F_'));
  }
  return zip.generateAsync({ type: 'nodebuffer' });
}

async function download(page, format) {
  const [file] = await Promise.all([page.waitForEvent('download'), page.click(`.export-button[data-format="${format}"]`)]);
  await page.waitForFunction(() => !document.querySelector('.export-button').disabled);
  return readFile(await file.path());
}

async function zipText(bytes, names) {
  const zip = await JSZip.loadAsync(bytes);
  const parts = await Promise.all(
    Object.keys(zip.files).filter((n) => names.test(n)).map((n) => zip.files[n].async('string')),
  );
  return parts.join('\n');
}

test('control characters in device texts are shown as U+FFFD everywhere, without an error', async () => {
  const { page, context, errors } = await openMain(browser, server.url);
  try {
    assert.equal(await importList(page, 'odd.xlsx', await oddList()), '导入成功，可以生成机柜图');
    const titles = await page.$$eval('#previewContent .device-segment', (s) => s.map((e) => e.title));
    // Racks list their devices from the top down.
    assert.deepEqual(titles, ['交换机 · 网络设备 · U5–U5 · X · S2', 'WEB\ufffd01 · 服务器 · U1–U2 · M\ufffd · S1 · 说明']);
    assert.equal(await page.textContent('#previewCount'), '1 个机柜');

    const xlsx = await zipText(await download(page, 'xlsx'), /^xl\/(sharedStrings|worksheets\/.*)\.xml$/);
    assert.ok(xlsx.includes('WEB\ufffd01'), 'the Excel drawing carries the replacement');
    assert.ok(!xlsx.includes('_x0000_'));
    const docx = await zipText(await download(page, 'docx'), /^word\/document\.xml$/);
    assert.ok(docx.includes('WEB\ufffd01'), 'the Word document carries the replacement');
    const png = await download(page, 'png');
    assert.deepEqual([...png.subarray(0, 4)], [0x89, 0x50, 0x4e, 0x47]);
    const status = await page.textContent('#statusContent .status-main strong');
    assert.match(status, /^已生成并下载 /);
    assert.deepEqual(errors, []);
  } finally {
    await context.close();
  }
});
