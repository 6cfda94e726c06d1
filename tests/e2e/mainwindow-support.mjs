// Support for the main window tests: device-list workbooks made with exceljs, a fake of
// the desktop shell's bridge installed into the page, and small page helpers.
import ExcelJS from 'exceljs';
import { readFile } from 'node:fs/promises';
import { resolve } from 'node:path';

export const templatesDir = resolve(import.meta.dirname, '../../frontend/templates');
export const templateFiles = { 'zh-CN': 'example-zh-cn.xlsx', 'zh-TW': 'example-zh-tw.xlsx', en: 'example-en.xlsx' };

export const headings = ['设备类型', '设备名称', '机柜名称', '开始U位', '结束U位', '型号', '序列号', '设备说明'];

/** A device-list workbook: rows of [type, name, rack, start, end, model?, serial?, description?]. */
export async function deviceList(rows, { sheetName = '设备列表' } = {}) {
  const workbook = new ExcelJS.Workbook();
  const sheet = workbook.addWorksheet(sheetName);
  sheet.addRow(headings);
  for (const row of rows) sheet.addRow(row);
  return Buffer.from(await workbook.xlsx.writeBuffer());
}

/** A valid list of `count` devices, 1 U each, 40 per rack. */
export function manyDevices(count) {
  const rows = [];
  for (let i = 0; i < count; i++) {
    const u = (i % 40) + 1;
    rows.push(['服务器', `设备${i + 1}`, `机柜${Math.floor(i / 40) + 1}`, u, u, 'M', `S${i}`, '']);
  }
  return rows;
}

export function readTemplate(language) {
  return readFile(resolve(templatesDir, templateFiles[language]));
}

export const xlsxType = 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet';

/**
 * Installs a fake of the shell's page channel before the page's scripts run. It records
 * every request in window.__shellCalls (byte arguments decoded to arrays) and answers:
 * dialog.save with window.__dialogAnswer (a path, null for cancel, or "hold" to keep the
 * dialog open until window.__releaseDialog(path) is called); invoke save_export with
 * success, or with the error text in window.__saveExportError; window.print with
 * window.__printAnswer ("printed", "cancelled", or { error }); everything else with null.
 */
export async function fakeShell(page) {
  await page.addInitScript(() => {
    let deliver = null;
    const calls = [];
    window.__shellCalls = calls;
    window.__dialogAnswer = null;
    window.__saveExportError = null;
    const reply = (id, ok, valueOrError) =>
      setTimeout(() => deliver({ kind: 'reply', id, ok, ...(ok ? { value: valueOrError } : { error: valueOrError }) }), 0);
    window.__velmoraShell = {
      label: 'main',
      connect(receive) {
        deliver = receive;
      },
      post(text, binary) {
        const message = JSON.parse(text);
        const args = { ...(message.args ?? {}) };
        for (const [key, b64] of Object.entries({ ...(message.binary ?? {}), ...(binary ?? {}) })) {
          args[key] = Array.from(atob(b64), (c) => c.charCodeAt(0));
        }
        calls.push({ op: message.op, cmd: message.cmd ?? null, args });
        if (message.op === 'dialog.save') {
          if (window.__dialogAnswer === 'hold') {
            window.__releaseDialog = (path) => reply(message.id, true, path);
          } else {
            reply(message.id, true, window.__dialogAnswer);
          }
        } else if (message.op === 'window.print' && window.__printAnswer?.error) {
          reply(message.id, false, window.__printAnswer.error);
        } else if (message.op === 'window.print') {
          reply(message.id, true, window.__printAnswer ?? 'printed');
        } else if (message.op === 'invoke' && message.cmd === 'save_export' && window.__saveExportError) {
          reply(message.id, false, window.__saveExportError);
        } else {
          reply(message.id, true, null);
        }
      },
    };
  });
}

/** Opens the main page and waits until it has rendered. */
export async function openMain(browser, url, { shell = false, viewport = { width: 1280, height: 800 }, storage } = {}) {
  const context = await browser.newContext({ viewport, acceptDownloads: true });
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  page.on('dialog', (d) => {
    errors.push(`dialog: ${d.message()}`);
    d.dismiss();
  });
  if (storage !== undefined) {
    await page.addInitScript((text) => window.localStorage.setItem('rack-settings', text), storage);
  }
  if (shell) await fakeShell(page);
  await page.goto(url + 'index.html');
  await page.waitForSelector('#statusContent');
  return { page, context, errors };
}

/** Chooses a file through the file chooser. */
export async function chooseFile(page, name, buffer, mimeType = xlsxType) {
  await page.setInputFiles('#fileInput', { name, mimeType, buffer });
}

/** Drops files (name + bytes) on the drop zone with a synthetic drag and drop. */
export async function dropFiles(page, files) {
  const payload = files.map(({ name, buffer }) => ({ name, b64: Buffer.from(buffer).toString('base64') }));
  await page.evaluate((list) => {
    const transfer = new DataTransfer();
    for (const { name, b64 } of list) {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      transfer.items.add(new File([bytes], name));
    }
    const zone = document.getElementById('dropzone');
    for (const type of ['dragenter', 'dragover', 'drop']) {
      zone.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: transfer }));
    }
  }, payload);
}

/** The status headline text, once it no longer shows the reading text. */
export async function settledHeadline(page) {
  await page.waitForFunction(() => {
    const text = document.querySelector('#statusContent .status-main strong')?.textContent ?? '';
    return !text.startsWith('正在') && !text.startsWith('Reading') && !text.startsWith('Generating');
  });
  return page.textContent('#statusContent .status-main strong');
}

export async function exportDisabled(page) {
  return page.$$eval('.export-button', (buttons) => buttons.map((b) => b.disabled));
}

export function utcDate() {
  return new Date().toISOString().slice(0, 10);
}
