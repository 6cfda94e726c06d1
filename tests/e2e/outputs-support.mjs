// What the pages produce for a few device lists, as digests: the main window's preview
// body, the enlarged preview, the editor's pages, the preview after an unchanged apply,
// both windows after a language switch, and the Excel, Word and PNG downloads (the PNG as
// its decoded pixels). The outputs test compares them with the digests recorded in
// golden/outputs.json, so that a change in how the pages get there (speed work,
// clean-ups) cannot change what they show or hand over.
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import JSZip from 'jszip';
import { deviceList, manyDevices, openMain, readTemplate } from './mainwindow-support.mjs';
import { importList, popupFrom, settledMessage, switchLanguage } from './windows-support.mjs';

const sha = (data) => createHash('sha256').update(data).digest('hex').slice(0, 32);

/** A list that exercises escaping, several types, spans, multi-line and empty fields. */
export function specialRows() {
  return [
    ['服务器', 'A&B <核心> "主"', '机柜 \'A\'', 1, 2, 'R740 & co', 'SN<1>', '第一行\n第二行 & <b>'],
    ['网络设备', '交换机-01', '机柜 \'A\'', 10, 10, '', '', ''],
    ['存储设备', 'Very long storage array name that will not fit in one line', '机柜 \'A\'', 20, 27, 'X', 'Y', 'desc'],
    ['安全设备', '防火墙', 'B-02', 42, 42, 'FW', 'S3', '边界'],
    ['GPU服务器', '训练节点', 'B-02', 3, 6, 'G', 'S4', ''],
    ['配线架', 'Patch 1', 'C', 1, 1, '', '', ''],
    ['其他', '其它 设备', 'C', 40, 41, 'm', 's', 'd'],
  ];
}

export async function lists() {
  return {
    template: await readTemplate('zh-CN'),
    special: await deviceList(specialRows()),
    big: await deviceList(manyDevices(10000)),
  };
}

/** Settings stored before the main window starts, per case. */
export const cases = [
  { list: 'template', settings: null },
  { list: 'template', settings: { showRackStats: true, descriptionMode: 'comment', perRow: 3, maxU: 45 } },
  { list: 'special', settings: null },
  { list: 'special', settings: { language: 'en', descriptionMode: 'hidden', customTypes: [{ name: 'GPU服务器', color: '#112233' }], colors: { 服务器: '#AABBCC' } } },
  { list: 'big', settings: null },
];

// Fitting styles are kept apart (out.fitted); a written workbook's size depends on its compressor.
const stripFit = (html) => html.replace(/ style="(?:transform|width|height)[^"]*"/g, '').replace(/\d+\.\d KB/g, 'KB');

/** The digests of the entries of a zip, with the document's creation and change times masked. */
async function zipDigest(bytes) {
  const zip = await JSZip.loadAsync(bytes);
  const names = Object.keys(zip.files).sort();
  const hash = createHash('sha256');
  for (const name of names) {
    let text = await zip.files[name].async('nodebuffer');
    if (name === 'docProps/core.xml') {
      text = Buffer.from(text.toString('utf8').replace(/(<dcterms:(?:created|modified)[^>]*>)[^<]*/g, '$1'));
    }
    hash.update(name).update('\0').update(text).update('\0');
  }
  return hash.digest('hex').slice(0, 32);
}

async function download(page, format) {
  const [file] = await Promise.all([
    page.waitForEvent('download', { timeout: 180000 }),
    page.click(`.export-button[data-format="${format}"]`),
  ]);
  const bytes = await readFile(await file.path());
  await page.waitForFunction(() => !document.querySelector('.export-button').disabled, null, { timeout: 180000 });
  return bytes;
}

/**
 * The digest of a PNG's decoded pixels (its size and RGBA), decoded in the page: what the
 * image shows, whichever encoder wrote it and however it compressed the rows.
 */
async function pixelDigest(page, png) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const ctx = canvas.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const { data } = ctx.getImageData(0, 0, bitmap.width, bitmap.height);
    const size = new TextEncoder().encode(`${bitmap.width}x${bitmap.height}:`);
    const whole = new Uint8Array(size.length + data.length);
    whole.set(size);
    whole.set(data, size.length);
    const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', whole));
    return Array.from(digest.subarray(0, 16), (b) => b.toString(16).padStart(2, '0')).join('');
  }, png.toString('base64'));
}

/** Every digest of one case. */
export async function collectCase(browser, url, bytesOf, { list, settings }) {
  const storage = settings ? JSON.stringify(settings) : undefined;
  const { page, context, errors } = await openMain(browser, url, { storage });
  const out = {};
  try {
    const headline = await importList(page, `${list}.xlsx`, bytesOf[list]);
    out.headline = headline;
    await page.waitForFunction(() => document.getElementById('previewContent')?.style.transform, null, { timeout: 120000 });
    const body = await page.$eval('#previewBody', (el) => el.innerHTML);
    out.previewBody = sha(stripFit(body));
    out.fitted = await page.$eval('#previewContent', (el) => el.style.transform);
    out.status = sha(await page.$eval('#statusContent', (el) => el.innerHTML));
    out.summary = stripFit(await page.$eval('#fileSummary', (el) => el.textContent));

    const preview = await popupFrom(page, '#previewViewport');
    await preview.waitForFunction(() => document.getElementById('popupContent').style.transform, null, { timeout: 120000 });
    out.enlarged = sha(await preview.$eval('#popupContent', (el) => el.innerHTML));
    out.enlargedFit = await preview.$eval('#popupContent', (el) => el.style.transform);

    const editor = await popupFrom(page, '#editFile');
    await editor.waitForSelector('.editor-grid tbody tr', { timeout: 120000 });
    out.editorFirst = sha(await editor.$eval('#editorApp', (el) => el.innerHTML));
    const pages = await editor.textContent('.editor-footer nav span');
    out.pager = pages;
    if (!(await editor.$eval('#nextPage', (b) => b.disabled))) {
      await editor.click('#nextPage');
      out.editorSecond = sha(await editor.$eval('#editorApp', (el) => el.innerHTML));
    }
    await editor.click('#applySheet');
    out.applyMessage = (await settledMessage(editor)).text;
    await page.waitForFunction(() => document.getElementById('previewContent')?.style.transform, null, { timeout: 120000 });
    out.appliedBody = sha(stripFit(await page.$eval('#previewBody', (el) => el.innerHTML)));
    out.editorAfterApply = sha(await editor.$eval('#editorApp', (el) => el.innerHTML));

    for (const format of ['xlsx', 'docx']) out[format] = await zipDigest(await download(page, format));
    if (list !== 'big') out.png = await pixelDigest(page, await download(page, 'png'));

    const target = settings?.language === 'en' ? 'zh-TW' : 'en';
    await switchLanguage(page, target);
    await preview.waitForFunction((lang) => document.documentElement.lang === lang, target, { timeout: 120000 });
    await preview.waitForFunction(() => document.getElementById('popupContent').style.transform, null, { timeout: 120000 });
    out.enlargedAfterLanguage = sha(await preview.$eval('#popupContent', (el) => el.innerHTML));
    await editor.waitForFunction((lang) => document.documentElement.lang === lang, target);
    out.editorAfterLanguage = sha(await editor.$eval('#editorApp', (el) => el.innerHTML));
    await page.waitForFunction(() => document.getElementById('previewContent')?.style.transform, null, { timeout: 120000 });
    out.mainAfterLanguage = sha(stripFit(await page.$eval('#app', (el) => el.innerHTML)));
    out.errors = errors.length;
  } finally {
    await context.close();
  }
  return out;
}

export function caseName({ list, settings }) {
  return settings ? `${list} ${JSON.stringify(settings)}` : list;
}
